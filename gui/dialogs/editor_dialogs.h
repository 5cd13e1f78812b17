// The dialogs of the editor: the program and pattern copy dialogs the document objects ask for,
// shown over the editor's surface one at a time. A request never waits: the dialog appears and
// the asking call returns; a dialog that ended is deleted in the next idle step, and every
// dialog goes with the editor. GUI thread only.
#pragma once

#include <memory>

#include "document/panel_dialog_hooks.h"
#include "gui/dialogs/dialog_overlay.h"

namespace vl::gui {

class HeadlessDisplay;

class EditorDialogs : public PanelDialogHooks {
public:
    explicit EditorDialogs(HeadlessDisplay& display) : display_(display) {}
    ~EditorDialogs() override;
    EditorDialogs(const EditorDialogs&) = delete;
    EditorDialogs& operator=(const EditorDialogs&) = delete;

    // A request while a dialog is shown is refused: the shown one stays.
    void ShowProgramCopyDialog(CUG_with_patches& owner) override;
    void ShowPatternCopyDialog(pattern_sequencer_target& sequencer) override;
    // Shows any dialog (owned from here on); false when one is shown already.
    bool Show(std::unique_ptr<DialogOverlay> dialog);

    // Deletes the dialog that ended.
    void Idle();
    DialogOverlay* Shown() const { return shown_.get(); }

private:
    HeadlessDisplay& display_;
    std::unique_ptr<DialogOverlay> shown_;
};

}  // namespace vl::gui
