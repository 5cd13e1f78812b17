// "Patch Copy": copies the current program of a module with programs into a range of its
// programs, counted from 1 in the dialog. The range opens on the program after the current one;
// the current program itself is never overwritten, so a range of only the current program copies
// nothing. GUI thread.
#pragma once

#include "gui/dialogs/dialog_overlay.h"

class CUG_with_patches;

namespace vl::gui {

class dlg_patch_mgr : public DialogOverlay {
public:
    static constexpr int kIdCopy = 1036;
    static constexpr int kIdFirst = 1034;
    static constexpr int kIdLast = 1035;
    static constexpr int kIdFirstArrow = 1029;
    static constexpr int kIdLastArrow = 1030;
    static constexpr int kLowest = 1;
    static constexpr int kHighest = 128;

    // The owner is not owned; it outlives the dialog.
    explicit dlg_patch_mgr(CUG_with_patches& owner);

    int First() const { return first_; }
    int Last() const { return last_; }

protected:
    void OnInitDialog() override;
    void OnButton(int id) override;

private:
    // The "Program" parameter's text: the current program, counted from 0.
    int CurrentProgram() const;
    void Copy();

    int first_ = 0;
    int last_ = 0;
    CUG_with_patches& owner_;
};

}  // namespace vl::gui
