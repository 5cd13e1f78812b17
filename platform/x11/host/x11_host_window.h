// What a host does with X11 for a plug-in's editor, as the command-line host and the tests do
// it: a top-level window on a connection of the host's own, shown and waited for, input given
// to whatever window is under a point through the server's test extension (as a user's mouse
// and keyboard would), and the window's content read back as a picture.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/pixel_surface.h"

namespace vl::x11 {

class X11HostWindow {
public:
    // A mapped window of width x height at the screen's corner (no window manager moves it on
    // the servers this is for). None, with the reason, when there is no display or no 24-bit
    // true-colour visual.
    static std::unique_ptr<X11HostWindow> Open(const std::string& display_name, int width,
                                               int height, std::string& error);
    ~X11HostWindow();
    X11HostWindow(const X11HostWindow&) = delete;
    X11HostWindow& operator=(const X11HostWindow&) = delete;

    Display* display() const { return display_; }
    Window window() const { return window_; }
    // As the pointer a plug-in's editor open call takes.
    void* window_pointer() const { return reinterpret_cast<void*>(window_); }
    // A new size, at the same place.
    void Resize(int width, int height);
    // True when the server has the test extension (input injection works).
    bool can_inject() const { return has_xtest_; }

    // A left click (press and release) or a right click at a point of the window.
    void Click(int x, int y, int button = 1);
    void Press(int x, int y, int button = 1);
    void Release(int x, int y, int button = 1);
    void MoveTo(int x, int y);
    // Key down and up of a key named as X11 names its symbols ("a", "Return", "Shift_L");
    // false when the display has no key for it.
    bool KeyDown(const std::string& keysym_name);
    bool KeyUp(const std::string& keysym_name);
    // Waits until the server has handled everything sent so far.
    void Sync();
    // The window's content as shown (its children's included), none when it cannot be read.
    std::optional<ui::PixelSurface> Grab();

private:
    X11HostWindow() = default;
    bool Key(const std::string& keysym_name, bool down);
    void Button(int x, int y, int button, bool down);

    Display* display_ = nullptr;
    Window window_ = 0;
    Colormap colormap_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool has_xtest_ = false;
};

}  // namespace vl::x11
