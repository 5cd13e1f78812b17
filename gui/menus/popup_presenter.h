// Where popups are shown: menus, drop-down lists of the file chooser, tooltips, notices and the
// about box draw into a surface that the presenter gives them and take the input it passes on.
// Coordinates are the editor's client coordinates; a popup taller or wider than the editor asks
// for a window of its own (an override-redirect window on X11), which may reach past the editor
// as far as the screen allows, and is pumped by the same idle calls. GUI thread only.
#pragma once

#include <memory>

#include "gui/visual/window_client.h"
#include "platform/ui/device_context.h"

namespace vl::gui {

// What a popup does with its surface: paint it and answer its input, in its own coordinates.
class PopupClient {
public:
    virtual ~PopupClient() = default;
    virtual void PaintPopup(ui::DeviceContext& dc, ui::Size size) = 0;
    virtual void PopupMouse(MouseMessage, int /*flags*/, ui::Point, int /*delta*/) {}
    virtual void PopupKey(KeyMessage, int /*key*/, int /*flags*/) {}
    // A press anywhere in the editor outside the popup (popups that take input only).
    virtual void PopupOutsidePress() {}
};

// One shown popup; it goes when the object goes.
class PopupSurface {
public:
    virtual ~PopupSurface() = default;
    virtual ui::Rect rect() const = 0;
    // The popup is asked to paint again in the next idle step.
    virtual void invalidate() = 0;
    // True for a window of its own rather than an overlay inside the editor.
    virtual bool own_window() const = 0;
};

class PopupPresenter {
public:
    enum class Input {
        none,  // tooltips: the pointer passes through to what lies below
        modal  // menus, choosers, boxes: keys go to the popup, a press outside tells it
    };

    virtual ~PopupPresenter() = default;
    // The editor's client area.
    virtual ui::Rect editor_rect() const = 0;
    // The largest area a window of its own may cover, in editor coordinates.
    virtual ui::Rect screen_rect() const = 0;
    // Shows the client at the rectangle: inside the editor when the rectangle fits it, else in
    // a window of its own.
    virtual std::unique_ptr<PopupSurface> Show(const ui::Rect& rect, Input input,
                                               PopupClient& client) = 0;
    // Called from the editor's idle step: windows of their own are painted and their events
    // pumped here.
    virtual void Idle() {}
};

// The rectangle of that size at a point, moved (left of it, above it) and then clamped so that
// it stays inside the area where it can.
ui::Rect place_popup(ui::Point at, ui::Size size, const ui::Rect& area);

}  // namespace vl::gui
