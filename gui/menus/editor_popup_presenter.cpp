/*
 * Shows popups either as windows inside the editor or as surfaces with pixels of their own. Show
 * picks between Overlay and OwnWindow by whether the rectangle lies wholly inside the editor, and
 * both pass painting and input on to the PopupClient. A modal popup also owns a Shield, which
 * catches presses on the rest of the editor and holds the keys. The shields form a stack in the
 * presenter, so closing a popup hands the keys to the one shown before it. The presenter and the
 * client must outlive the surface that Show returns.
 */
#include "gui/menus/editor_popup_presenter.h"

#include <algorithm>

namespace vl::gui {

// Lies under a popup that takes input and covers the whole editor: it draws nothing, turns a
// press into the popup's outside press and hands it the keys.
class EditorPopupPresenter::Shield : public WindowClient {
public:
    Shield(EditorPopupPresenter& presenter, PopupClient& client)
        : presenter_(presenter),
          client_(client),
          window_(presenter.display_, nullptr, presenter.display_.surface().bounds(), this) {
        // The newest shield is at the back of the list and has the keys.
        presenter_.shields_.push_back(this);
        presenter_.display_.grab_keys(&window_);
    }
    // The keys go back to the popup shown before, when one is still open.
    ~Shield() override {
        // This shield leaves the list first, so the keys cannot go back to its own window, which
        // is still alive here and about to be destroyed. If an older popup closes before a newer
        // one, the newer one is still at the back and keeps the keys.
        std::erase(presenter_.shields_, this);
        presenter_.display_.grab_keys(
            presenter_.shields_.empty() ? nullptr : &presenter_.shields_.back()->window_);
    }

    void OnWindowPaint(ui::DeviceContext&) override {}
    void OnWindowMouse(MouseMessage message, int, ui::Point, int) override {
        // Releases, moves and wheel turns outside the popup are swallowed, so the panel below does
        // not see them.
        if (message == MouseMessage::press || message == MouseMessage::context)
            client_.PopupOutsidePress();
    }
    void OnWindowKey(KeyMessage message, int key, int, int flags) override {
        client_.PopupKey(message, key, flags);
    }

private:
    EditorPopupPresenter& presenter_;
    PopupClient& client_;
    VirtualWindow window_;
};

// A popup that fits the editor: a window on top of the others.
class EditorPopupPresenter::Overlay : public PopupSurface, public WindowClient {
public:
    Overlay(EditorPopupPresenter& presenter, const ui::Rect& rect, Input input, PopupClient& client)
        : client_(client),
          shield_(input == Input::modal ? std::make_unique<Shield>(presenter, client) : nullptr),
          window_(presenter.display_, nullptr, rect, this) {}

    ui::Rect rect() const override { return window_.rect(); }
    void invalidate() override { window_.invalidate(); }
    bool own_window() const override { return false; }

    void OnWindowPaint(ui::DeviceContext& dc) override {
        client_.PaintPopup(dc, {window_.rect().width(), window_.rect().height()});
    }
    void OnWindowMouse(MouseMessage message, int flags, ui::Point point, int delta) override {
        client_.PopupMouse(message, flags, point, delta);
    }
    void OnWindowKey(KeyMessage message, int key, int, int flags) override {
        client_.PopupKey(message, key, flags);
    }

private:
    PopupClient& client_;
    std::unique_ptr<Shield> shield_;
    VirtualWindow window_;
};

// A popup larger than the editor: pixels of its own, as its own window would show them.
class EditorPopupPresenter::OwnWindow : public PopupSurface, public DetachedPopup {
public:
    OwnWindow(EditorPopupPresenter& presenter, const ui::Rect& rect, Input input,
              PopupClient& client)
        : presenter_(presenter),
          client_(client),
          shield_(input == Input::modal ? std::make_unique<Shield>(presenter, client) : nullptr),
          rect_(rect),
          pixels_(std::max(1, rect.width()), std::max(1, rect.height())) {
        presenter_.detached_.push_back(this);
    }
    ~OwnWindow() override { std::erase(presenter_.detached_, this); }

    ui::Rect rect() const override { return rect_; }
    void invalidate() override { dirty_ = true; }
    bool own_window() const override { return true; }

    const ui::PixelSurface& pixels() const override { return pixels_; }
    void Mouse(MouseMessage message, ui::Point point, int flags, int delta) override {
        client_.PopupMouse(message, flags, point, delta);
    }
    bool Paint() override {
        if (!dirty_)
            return false;
        // Cleared before painting, so an invalidate made while the client paints is kept for the
        // next idle step.
        dirty_ = false;
        ui::DeviceContext dc(pixels_);
        client_.PaintPopup(dc, {rect_.width(), rect_.height()});
        return true;
    }

private:
    EditorPopupPresenter& presenter_;
    PopupClient& client_;
    std::unique_ptr<Shield> shield_;
    ui::Rect rect_;
    ui::PixelSurface pixels_;
    bool dirty_ = true;
};

EditorPopupPresenter::EditorPopupPresenter(HeadlessDisplay& display, ui::Rect screen)
    : display_(display), screen_(screen.empty() ? display.surface().bounds() : screen) {}

EditorPopupPresenter::~EditorPopupPresenter() = default;

ui::Rect EditorPopupPresenter::editor_rect() const {
    return display_.surface().bounds();
}

std::unique_ptr<PopupSurface> EditorPopupPresenter::Show(const ui::Rect& rect, Input input,
                                                         PopupClient& client) {
    const ui::Rect editor = editor_rect();
    // A small popup that sticks out also gets its own surface: in a 400 by 300 editor, {350, 100,
    // 450, 200} is cut to {350, 100, 400, 200}, which differs, so it becomes an OwnWindow.
    if (rect.intersect(editor) == rect)
        return std::make_unique<Overlay>(*this, rect, input, client);
    return std::make_unique<OwnWindow>(*this, rect, input, client);
}

void EditorPopupPresenter::Idle() {
    // Works on a copy, since a popup shown during a paint is appended to detached_ and could move
    // the list's storage under the loop.
    for (DetachedPopup* popup : std::vector<DetachedPopup*>(detached_))
        popup->Paint();
}

}  // namespace vl::gui
