// The editor's one surface and the windows inside it, with no window system behind it: input is
// injected at surface coordinates and goes to the window under the point (or the one holding the
// capture, or the one with the focus), timers are polled, and the areas asked for are repainted
// back to front in the idle step. The X11 presenter shows this same surface. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "gui/visual/virtual_window.h"
#include "platform/ui/pixel_surface.h"

namespace vl::gui {

class NativeChildWindows;

class HeadlessDisplay {
public:
    // Sees every mouse message at surface coordinates before the window under it does (hover
    // for tooltips, presses that end a popup).
    class PointerListener {
    public:
        virtual ~PointerListener() = default;
        virtual void OnPointer(MouseMessage message, ui::Point point) = 0;
    };

    using Clock = std::function<int64_t()>;  // milliseconds, never going back

    HeadlessDisplay(int width, int height);
    ~HeadlessDisplay();
    HeadlessDisplay(const HeadlessDisplay&) = delete;
    HeadlessDisplay& operator=(const HeadlessDisplay&) = delete;

    ui::PixelSurface& surface() { return surface_; }
    void set_clock(Clock clock) { clock_ = std::move(clock); }
    int64_t now_ms() const { return clock_(); }

    // Input at surface coordinates; flags as the mouse messages carry them (MK_SHIFT,
    // MK_CONTROL), which also become the held modifiers.
    void press(int x, int y, int flags);
    void move(int x, int y, int flags);
    void release(int x, int y, int flags);
    void wheel(int x, int y, int delta, int flags);
    // A right click: the window under the point gets its context-menu request.
    void context_click(int x, int y, int flags);
    // Keys go to the window with the focus; Shift and Ctrl keys change the held modifiers.
    void key_down(int key, int flags);
    void key_up(int key, int flags);
    void character(int code, int flags);
    // Shift and Ctrl held as the flags say (MK_SHIFT, MK_CONTROL), for input whose modifier
    // state comes apart from its keys (a host's key calls).
    void set_modifiers(int flags);

    // Runs the timers that are due, then repaints what was asked for. True when it painted.
    bool idle();
    // Repaints the whole surface now.
    void paint_all();
    // The device context of a window: origin at its client top-left, clipped to what it shows.
    ui::DeviceContext window_dc(VirtualWindow& window);
    bool has_dirty_area() const { return !dirty_.empty(); }
    // What idle and paint_all painted since the last call: the area a window shows again.
    ui::Rect take_painted_area();
    // Window-system windows inside the editor's window; none on a headless display.
    void set_native_children(NativeChildWindows* children) { native_children_ = children; }
    NativeChildWindows* native_children() const { return native_children_; }

    // Keys go to that window, whatever has the focus, while it is set (an open menu); none
    // ends it. A window that goes ends its grab.
    void grab_keys(VirtualWindow* window) { key_grab_ = window; }
    void set_pointer_listener(PointerListener* listener) { pointer_listener_ = listener; }

    VirtualWindow* capture() const { return capture_; }
    VirtualWindow* focus() const { return focus_; }
    // The topmost window under a surface point; none outside every window.
    VirtualWindow* window_at(ui::Point point) const;
    const std::vector<VirtualWindow*>& top_windows() const { return top_; }

private:
    friend class VirtualWindow;
    void add_dirty(const ui::Rect& screen);
    void forget(VirtualWindow* window);
    void set_capture(VirtualWindow* window);
    void set_focus(VirtualWindow* window);
    void paint_area(const ui::Rect& screen);
    void paint_window(VirtualWindow& window, const ui::Rect& screen);
    void mouse(MouseMessage message, ui::Point point, int flags, int delta);
    void key(KeyMessage message, int key, int flags);
    static VirtualWindow* deepest_at(const std::vector<VirtualWindow*>& windows, ui::Point p);

    struct Timer {
        int period_ms;
        int64_t due_ms;
    };

    ui::PixelSurface surface_;
    Clock clock_;
    std::vector<VirtualWindow*> top_;
    VirtualWindow* capture_ = nullptr;
    VirtualWindow* focus_ = nullptr;
    VirtualWindow* key_grab_ = nullptr;
    PointerListener* pointer_listener_ = nullptr;
    ui::Rect dirty_;
    ui::Rect painted_;
    NativeChildWindows* native_children_ = nullptr;
    std::map<std::pair<VirtualWindow*, int>, Timer> timers_;
    bool shift_ = false;
    bool control_ = false;
};

}  // namespace vl::gui
