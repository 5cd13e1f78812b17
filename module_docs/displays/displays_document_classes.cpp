/*
 * Ties the display controls to the program twice: by number to a factory, and by archive class in
 * the registry. Both monitors share Ctl_tty, so five rows need only four archive classes.
 */
#include "module_docs/displays/displays_document_classes.h"

#include "module_docs/displays/ctl_freq_an.h"
#include "module_docs/displays/ctl_freq_resp.h"
#include "module_docs/displays/ctl_scope.h"
#include "module_docs/displays/ctl_tty.h"
#include "platform/archive_class_registry.h"

std::span<const DocumentClassRow> displays_document_classes() {
    static constexpr DocumentClassRow kRows[] = {
        {20, &Ctl_tty::Create},       // "Monitor"
        {59, &Ctl_FreqResp::Create},  // "Freq Response Test"
        {63, &Ctl_Scope::Create},     // "Scope"
        {68, &Ctl_FreqAn::Create},    // "Freq Analyser"
        {77, &Ctl_tty::Create},       // "MIDI Monitor"
    };
    // The rows have static storage, so the span stays valid after the return.
    return kRows;
}

void add_displays_archive_classes(vl::ArchiveClassRegistry& registry) {
    registry.add(Ctl_tty::archive_class());
    registry.add(Ctl_Scope::archive_class());
    registry.add(Ctl_FreqAn::archive_class());
    registry.add(Ctl_FreqResp::archive_class());
}
