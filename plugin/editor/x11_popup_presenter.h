// The popups of an editor shown in a host's X11 window: those that fit the editor are drawn in
// its surface as the headless presenter draws them; a larger one (a long menu) gets an
// override-redirect top-level window on the editor's connection, at the editor's place on the
// screen plus the popup's rectangle, showing the popup's own pixels and giving it the pointer.
// A press in the editor outside a modal popup and the keys reach it through the headless
// presenter's shield, as they do for the overlays. The windows are pumped and painted in the
// editor's idle step and go with their surfaces. GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "gui/menus/editor_popup_presenter.h"

namespace vl::x11 {
class X11EditorWindow;
}

class X11PopupPresenter : public vl::gui::PopupPresenter {
public:
    // screen: the area used while no window is attached.
    X11PopupPresenter(vl::gui::HeadlessDisplay& display, vl::ui::Rect screen);
    ~X11PopupPresenter() override;

    // The editor's window, once it is open; until then (and with none) popups larger than the
    // editor have surfaces nothing shows. The window outlives every popup shown in it.
    void Attach(vl::x11::X11EditorWindow* window) { window_ = window; }

    vl::ui::Rect editor_rect() const override { return headless_.editor_rect(); }
    // The root window's area in editor coordinates.
    vl::ui::Rect screen_rect() const override;
    std::unique_ptr<vl::gui::PopupSurface> Show(const vl::ui::Rect& rect, Input input,
                                                vl::gui::PopupClient& client) override;
    void Idle() override;

    // What draws the popups, their own surfaces' pixels included.
    const vl::gui::EditorPopupPresenter& headless() const { return headless_; }
    // The top-level windows shown now, the last shown last.
    std::vector<unsigned long> windows() const;

private:
    class TopLevel;

    vl::gui::EditorPopupPresenter headless_;
    vl::x11::X11EditorWindow* window_ = nullptr;
    std::vector<TopLevel*> top_levels_;
};
