/*
 * Keeps one process-wide pointer that installed() returns as it stands, null included.
 */
#include "document/panel_dialog_hooks.h"

namespace {
PanelDialogHooks* g_hooks = nullptr;
}  // namespace

PanelDialogHooks* PanelDialogHooks::installed() {
    return g_hooks;
}

void PanelDialogHooks::install(PanelDialogHooks* hooks) {
    g_hooks = hooks;
}
