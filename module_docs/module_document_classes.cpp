/*
 * Keeps two hand-written lists: which factory builds the module of a registry row, and which
 * archive records the project reader can look up. A class placed through a row and stored under
 * its own record needs an entry in both.
 */
#include "module_docs/module_document_classes.h"

#include "module_docs/control_plugs_document.h"
#include "module_docs/feedback_delay_document.h"
#include "module_docs/midi_automator_document.h"
#include "module_docs/patch_select_document.h"
#include "module_docs/switch_document.h"
#include "platform/archive_class_registry.h"

std::span<const DocumentClassRow> module_document_classes() {
    // Static storage keeps the returned span valid after the call. Rows 38 and 39 share one
    // factory, so only the Module_Info passed to it tells them apart.
    static constexpr DocumentClassRow kRows[] = {
        {15, &Ctl_PatchSel::Create},     // "Patch Select"
        {38, &CSwitch::Create},          // "Switch (1->Many)"
        {39, &CSwitch::Create},          // "Switch (Many->1)"
        {90, &CMidiAutomator::Create},   // "MIDI Automator"
        {121, &CControlPlugs::Create},   // "Control Plugs"
        {124, &CFeedbackDelay::Create},  // "Feedback Delay"
    };
    return kRows;
}

void add_editor_archive_classes(vl::ArchiveClassRegistry& registry) {
    registry.add(CControlPlugs::archive_class());
    registry.add(CFeedbackDelay::archive_class());
    registry.add(CMidiAutomator::archive_class());
    registry.add(CSwitch::archive_class());
    registry.add(Ctl_PatchSel::archive_class());
}
