/*
 * Keeps one process-wide pointer to the current file dialog without owning it.
 */
#include "document/program_file_dialog.h"

namespace {
ProgramFileDialog* g_dialog = nullptr;
}  // namespace

ProgramFileDialog* ProgramFileDialog::installed() {
    return g_dialog;
}

void ProgramFileDialog::install(ProgramFileDialog* dialog) {
    g_dialog = dialog;
}
