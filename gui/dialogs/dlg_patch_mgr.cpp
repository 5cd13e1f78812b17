/*
 * Turns a typed range of programs into at most two copy calls that leave out the current program.
 * OnInitDialog fills the fields, and the Copy button leads through OnButton to Copy, which checks
 * both fields, converts to counting from 0, trims the range and ends the dialog.
 */
#include "gui/dialogs/dlg_patch_mgr.h"

#include <algorithm>
#include <utility>

#include "document/cug_with_patches.h"
#include "document/generic_parameter.h"
#include "gui/dialogs/dialog_fields.h"

namespace vl::gui {

dlg_patch_mgr::dlg_patch_mgr(CUG_with_patches& owner)
    : DialogOverlay("Patch Copy", 186, 86), owner_(owner) {
    AddButton(kIdCopy, "Copy ->", {78, 42, 42, 16}, true);
    AddEdit(kIdFirst, {130, 38, 38, 12});
    AddEdit(kIdLast, {130, 54, 38, 12});
    AddSpin(kIdFirstArrow, kIdFirst, {169, 36, 11, 16});
    AddSpin(kIdLastArrow, kIdLast, {169, 52, 11, 16});
    AddStatic("To Range", {131, 28, 40, 8});
    AddStatic("Copy Current Patch", {7, 44, 66, 10});
    AddButton(kIdCancel, "Cancel", {129, 7, 50, 14});
}

int dlg_patch_mgr::CurrentProgram() const {
    generic_parameter* program = owner_.FindParameter("Program");
    if (program == nullptr)
        program = owner_.FindParameter("Program", true);
    if (program == nullptr)
        return 0;
    // Text that is no number counts as program 0, as does a missing parameter.
    return parse_dialog_int(program->get_text()).value_or(0);
}

void dlg_patch_mgr::OnInitDialog() {
    // The program after the current one, counted from 1.
    first_ = last_ = CurrentProgram() + 2;
    WriteInt(kIdFirst, first_);
    WriteInt(kIdLast, last_);
}

void dlg_patch_mgr::OnButton(int id) {
    if (id == kIdCopy)
        Copy();
}

void dlg_patch_mgr::Copy() {
    const std::optional<int> first = ReadInt(kIdFirst, kLowest, kHighest);
    if (!first)
        return;
    const std::optional<int> last = ReadInt(kIdLast, kLowest, kHighest);
    if (!last)
        return;
    first_ = *first;
    last_ = *last;
    int from = first_ - 1;
    int to = last_ - 1;
    // A range typed backwards, such as 8 to 3, works like 3 to 8.
    if (to < from)
        std::swap(from, to);
    // A module with fewer programs is never asked past its last one.
    to = std::min(to, owner_.NumPrograms() - 1);
    const int current = CurrentProgram();
    // With the current program at an end, the range shrinks past it. If it is the whole range,
    // from ends above to and nothing is copied.
    if (current == from)
        from = current + 1;
    if (current == to)
        to = current - 1;
    // Typed 3 to 8 with current 4 (from 0) gives from 2, to 7: this copies 2 to 3, the call below
    // 5 to 7.
    if (from < current && current < to) {
        owner_.CopyProgramRange(from, current - 1);
        from = current + 1;
    }
    if (from <= to)
        owner_.CopyProgramRange(from, to);
    EndDialog();
}

}  // namespace vl::gui
