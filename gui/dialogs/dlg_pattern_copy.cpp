/*
 * Copies one pattern over a typed range, as often as the user presses Copy. set_source supplies
 * the sequencer and the starting numbers, OnInitDialog writes them into the fields, and both Copy
 * and Close go through ReadFields before they act.
 */
#include "gui/dialogs/dlg_pattern_copy.h"

#include "document/control_mapper.h"

namespace vl::gui {

dlg_pattern_copy::dlg_pattern_copy() : DialogOverlay("Pattern Copy", 186, 86) {
    AddButton(kIdOk, "Close", {129, 7, 50, 14}, true);
    AddEdit(kIdSource, {16, 44, 38, 12});
    AddSpin(kIdSourceArrow, kIdSource, {54, 42, 11, 16});
    AddButton(kIdCopy, "Copy ->", {78, 42, 42, 16});
    AddEdit(kIdFirst, {130, 38, 38, 12});
    AddSpin(kIdFirstArrow, kIdFirst, {169, 36, 11, 16});
    AddEdit(kIdLast, {130, 54, 38, 12});
    AddSpin(kIdLastArrow, kIdLast, {169, 52, 11, 16});
    AddStatic("To Pattern Range", {118, 28, 61, 8});
    AddStatic("From Pat", {16, 33, 41, 10});
}

void dlg_pattern_copy::set_source(pattern_sequencer_target& sequencer) {
    // Only the address is kept, so the sequencer must stay alive as long as the dialog can still
    // copy.
    sequencer_ = &sequencer;
    source_ = sequencer.CurrentPatternIndex();
    first_ = last_ = source_ + 1;
}

void dlg_pattern_copy::OnInitDialog() {
    WriteInt(kIdSource, source_);
    WriteInt(kIdFirst, first_);
    WriteInt(kIdLast, last_);
}

bool dlg_pattern_copy::ReadFields() {
    const std::optional<int> source = ReadInt(kIdSource, kLowest, kHighest);
    if (!source)
        return false;
    const std::optional<int> first = ReadInt(kIdFirst, kLowest, kHighest);
    if (!first)
        return false;
    const std::optional<int> last = ReadInt(kIdLast, kLowest, kHighest);
    if (!last)
        return false;
    // The members change only after all three fields passed, so a bad field leaves the last good
    // values together.
    source_ = *source;
    first_ = *first;
    last_ = *last;
    return true;
}

void dlg_pattern_copy::OnButton(int id) {
    if (id != kIdCopy || !ReadFields())
        return;
    // The range as typed: a source inside it is copied onto itself.
    if (sequencer_ != nullptr)
        sequencer_->CopyPatternRange(source_, first_, last_);
}

// Enter lands here too, since Close is the default button; a bad field keeps the dialog open.
void dlg_pattern_copy::OnOK() {
    if (ReadFields())
        EndDialog();
}

}  // namespace vl::gui
