// "Pattern Copy": copies one pattern of a pattern sequencer into a range of its patterns, all
// counted from 0 as the sequencer panel shows them. It stays open after a copy, so that several
// ranges can be filled in one run; "Close" checks the fields and closes without copying.
// GUI thread.
#pragma once

#include "gui/dialogs/dialog_overlay.h"

class pattern_sequencer_target;

namespace vl::gui {

class dlg_pattern_copy : public DialogOverlay {
public:
    static constexpr int kIdSource = 1037;
    static constexpr int kIdSourceArrow = 1031;
    static constexpr int kIdCopy = 1036;
    static constexpr int kIdFirst = 1034;
    static constexpr int kIdFirstArrow = 1029;
    static constexpr int kIdLast = 1035;
    static constexpr int kIdLastArrow = 1030;
    static constexpr int kLowest = 0;
    static constexpr int kHighest = 31;

    dlg_pattern_copy();

    // Must come before Show: the sequencer (not owned) and its current pattern as the source.
    void set_source(pattern_sequencer_target& sequencer);

    int Source() const { return source_; }
    int First() const { return first_; }
    int Last() const { return last_; }

protected:
    void OnInitDialog() override;
    void OnButton(int id) override;
    void OnOK() override;

private:
    // The three fields into the members; false (with the message shown) on the first bad one.
    bool ReadFields();

    int source_ = 0;
    int first_ = 0;
    int last_ = 0;
    pattern_sequencer_target* sequencer_ = nullptr;
};

}  // namespace vl::gui
