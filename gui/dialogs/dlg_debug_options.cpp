/*
 * Lays out the debug switches as check boxes and two number fields, and keeps no copy of their
 * state. OnInitDialog loads the controls from the switches, and OnOK writes them back in one pass.
 * Cancel goes through the base class and leaves the switches untouched.
 */
#include "gui/dialogs/dlg_debug_options.h"

#include <climits>
#include <string>

#include "gui/widgets/my_edit.h"

namespace vl::gui {

dlg_debug_options::dlg_debug_options(DebugSwitches& switches)
    : DialogOverlay("Debug Options", 186, 120), switches_(switches) {
    AddCheck(kIdKeepVoices, "Never suspend voices", {8, 6, 110, 10});
    // Box i stands for bit 1 << i: i = 3 is labelled "Debug option 8" and sits at y = 20 + 36 =
    // 56.
    for (int i = 0; i < 5; ++i)
        AddCheck(kIdOption[i], "Debug option " + std::to_string(1 << i), {8, 20 + 12 * i, 110, 10});
    AddStatic("Trace from", {8, 86, 44, 8});
    AddEdit(kIdTraceStart, {56, 84, 60, 12});
    AddStatic("to", {120, 86, 10, 8});
    AddEdit(kIdTraceEnd, {132, 84, 50, 12});
    AddButton(kIdOk, "OK", {129, 6, 50, 14}, true);
    AddButton(kIdCancel, "Cancel", {129, 24, 50, 14});
}

void dlg_debug_options::OnInitDialog() {
    Check(kIdKeepVoices)->SetChecked(switches_.VoiceSuspensionDisabled());
    for (int i = 0; i < 5; ++i)
        Check(kIdOption[i])->SetChecked(switches_.HasDebugFlags(1u << i));
    WriteInt(kIdTraceStart, switches_.TraceStart());
    WriteInt(kIdTraceEnd, switches_.TraceEnd());
}

void dlg_debug_options::OnOK() {
    // Both numbers are read before anything changes, so a bad one changes nothing.
    const std::optional<int> start = ReadInt(kIdTraceStart, INT_MIN, INT_MAX);
    // ReadInt has already shown the message and moved the focus, so returning keeps the dialog
    // open.
    if (!start)
        return;
    const std::optional<int> end = ReadInt(kIdTraceEnd, INT_MIN, INT_MAX);
    if (!end)
        return;
    switches_.SetVoiceSuspensionDisabled(Check(kIdKeepVoices)->Checked());
    for (int i = 0; i < 5; ++i)
        switches_.SetDebugFlags(1u << i, Check(kIdOption[i])->Checked());
    switches_.SetTraceWindow(*start, *end);
    EndDialog();
}

}  // namespace vl::gui
