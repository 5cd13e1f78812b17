// What a virtual window tells the object that owns it: paint, mouse, keys, timers and the loss
// of capture and focus. Points are in the window's client coordinates.
#pragma once

#include "platform/ui/device_context.h"
#include "platform/ui/geometry.h"

namespace vl::gui {

enum class MouseMessage { press, move, release, wheel, context };
enum class KeyMessage { down, up, character };

class WindowClient {
public:
    virtual ~WindowClient() = default;
    // The context's origin is the window's client top-left; its clip is the area to paint.
    virtual void OnWindowPaint(ui::DeviceContext& dc) = 0;
    virtual void OnWindowMouse(MouseMessage message, int flags, ui::Point point, int delta) = 0;
    virtual void OnWindowKey(KeyMessage message, int key, int repeat, int flags) = 0;
    virtual void OnWindowTimer(int) {}
    virtual void OnWindowCaptureLost() {}
    virtual void OnWindowFocusLost() {}
};

}  // namespace vl::gui
