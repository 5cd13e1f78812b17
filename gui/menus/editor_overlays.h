// Everything an open editor shows over its panel: the popup presenter, the menus, the
// tooltips, the notices, the about box and the file chooser. The editor makes one when it opens
// and drops it when it closes, and runs its idle step with the host's idle calls. The tree's
// hooks (menus of windows, the panel's about box, widgets' file requests) reach the overlays of
// the editor whose surface the asking visual is on, so several open editors keep apart.
// GUI thread only.
#pragma once

#include <memory>

#include "gui/menus/about_box.h"
#include "gui/menus/editor_popup_presenter.h"
#include "gui/menus/file_chooser.h"
#include "gui/menus/menu_overlays.h"
#include "gui/menus/notices.h"
#include "gui/menus/tooltips.h"

class CVisualOb;

namespace vl::gui {

class EditorOverlays {
public:
    // screen: where windows of their own may go, in editor coordinates (the editor's area
    // when none is given). presenter: a window system's own (X11 override-redirect windows);
    // none shows popups larger than the editor on surfaces of their own (headless).
    explicit EditorOverlays(HeadlessDisplay& display, ui::Rect screen = {},
                            std::unique_ptr<PopupPresenter> presenter = nullptr);
    ~EditorOverlays();
    EditorOverlays(const EditorOverlays&) = delete;
    EditorOverlays& operator=(const EditorOverlays&) = delete;

    // Chosen menu commands, waiting notices, tooltip timers, windows of their own.
    void Idle();

    HeadlessDisplay& display() { return display_; }
    PopupPresenter& presenter() { return *presenter_; }
    // The headless presenter, when it is the one in use.
    EditorPopupPresenter* headless_presenter() {
        return dynamic_cast<EditorPopupPresenter*>(presenter_.get());
    }
    MenuOverlays& menus() { return menus_; }
    TooltipController& tooltips() { return tooltips_; }
    Notices& notices() { return notices_; }
    AboutBox& about() { return about_; }
    FileChooser& files() { return files_; }

    // The overlays of the editor whose surface the visual's window is on; none when it is on
    // no open editor's.
    static EditorOverlays* ForVisual(CVisualOb& visual);

private:
    HeadlessDisplay& display_;
    std::unique_ptr<PopupPresenter> presenter_;
    MenuOverlays menus_;
    TooltipController tooltips_;
    Notices notices_;
    AboutBox about_;
    FileChooser files_;
};

}  // namespace vl::gui
