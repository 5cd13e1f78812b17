/*
 * Holds at most one dialog and hands it to the display; both copy requests build theirs and pass
 * through Show.
 */
#include "gui/dialogs/editor_dialogs.h"

#include "gui/dialogs/dlg_patch_mgr.h"
#include "gui/dialogs/dlg_pattern_copy.h"

namespace vl::gui {

EditorDialogs::~EditorDialogs() = default;

bool EditorDialogs::Show(std::unique_ptr<DialogOverlay> dialog) {
    // A refused dialog is deleted on return. One that has ended but still awaits Idle doesn't
    // block; the new one replaces it.
    if (dialog == nullptr || (shown_ != nullptr && !shown_->IsEnded()))
        return false;
    shown_ = std::move(dialog);
    shown_->Show(display_);
    return true;
}

void EditorDialogs::ShowProgramCopyDialog(CUG_with_patches& owner) {
    Show(std::make_unique<dlg_patch_mgr>(owner));
}

void EditorDialogs::ShowPatternCopyDialog(pattern_sequencer_target& sequencer) {
    auto dialog = std::make_unique<dlg_pattern_copy>();
    dialog->set_source(sequencer);
    Show(std::move(dialog));
}

void EditorDialogs::Idle() {
    if (shown_ != nullptr && shown_->IsEnded())
        shown_.reset();
}

}  // namespace vl::gui
