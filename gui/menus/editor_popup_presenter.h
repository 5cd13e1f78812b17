// The popup presenter of the headless editor surface: a popup that fits the editor is a window
// on top of the editor's windows; a larger one gets a surface of its own (what an
// override-redirect window shows on X11), painted in the idle step and driven by the tests
// through detached(). A popup that takes input lays a transparent window over the whole editor
// under it, so that a press anywhere else reaches the popup and not the panel, and takes the
// keys while it is shown. GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "gui/menus/popup_presenter.h"
#include "gui/visual/headless_display.h"

namespace vl::gui {

class EditorPopupPresenter : public PopupPresenter {
public:
    // A popup's own window: its pixels, where it sits, and its input as the window system
    // would deliver it (at its own coordinates).
    class DetachedPopup {
    public:
        virtual ~DetachedPopup() = default;
        virtual ui::Rect rect() const = 0;
        virtual const ui::PixelSurface& pixels() const = 0;
        virtual void Mouse(MouseMessage message, ui::Point point, int flags, int delta) = 0;
        // Paints when asked to; true when it painted.
        virtual bool Paint() = 0;
    };

    // screen: the area windows of their own may cover, in editor coordinates (the editor's
    // own area when none is given).
    explicit EditorPopupPresenter(HeadlessDisplay& display, ui::Rect screen = {});
    ~EditorPopupPresenter() override;

    ui::Rect editor_rect() const override;
    ui::Rect screen_rect() const override { return screen_; }
    std::unique_ptr<PopupSurface> Show(const ui::Rect& rect, Input input,
                                       PopupClient& client) override;

    // Paints the windows of their own that asked for it.
    void Idle() override;
    const std::vector<DetachedPopup*>& detached() const { return detached_; }

private:
    class Overlay;
    class OwnWindow;
    class Shield;

    HeadlessDisplay& display_;
    ui::Rect screen_;
    std::vector<DetachedPopup*> detached_;
    // The popups that take input, the last shown last: it has the keys.
    std::vector<Shield*> shields_;
};

}  // namespace vl::gui
