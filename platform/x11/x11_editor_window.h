// The editor's window on an X11 display: a child of the host's window, on a connection of its
// own, showing areas of the editor's frame buffer (through shared memory when the server offers
// it and it works, else by sending the pixels), and turning its events into the panel's input.
// Nobody else pumps this connection: the editor's idle calls do, without ever waiting. Child
// windows for other plug-ins' editors are made inside it. GUI thread only; every request runs
// under an error trap, so a bad or vanished host window gives failures, never an ended process.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/pixel_surface.h"

namespace vl::x11 {

// What the pump hands on, in the window's coordinates, with the mouse-message flags.
struct X11InputEvent {
    enum class Kind { press, release, motion, wheel, context, key_down, key_up };
    Kind kind = Kind::motion;
    int x = 0;
    int y = 0;
    int flags = 0;
    int delta = 0;      // wheel: 120 a notch, positive away from the user
    int key = 0;        // keys: the virtual key, 0 when the panel has none for it
    int character = 0;  // key_down: what the key types, 0 when nothing
};

class X11EditorWindow {
public:
    struct Options {
        // The display to connect to; empty for the one DISPLAY names.
        std::string display_name;
        bool allow_shared_memory = true;
    };

    // A window of width x height (at least 1 x 1) at the corner of parent. None, with the
    // reason, when there is no display, parent is not one of its windows, or it has no 24-bit
    // true-colour visual.
    static std::unique_ptr<X11EditorWindow> Open(unsigned long parent, int width, int height,
                                                 const Options& options, std::string& error);
    // Destroys the window (and what is inside it), frees the picture, closes the connection.
    ~X11EditorWindow();
    X11EditorWindow(const X11EditorWindow&) = delete;
    X11EditorWindow& operator=(const X11EditorWindow&) = delete;

    Display* display() const { return display_; }
    Window window() const { return window_; }
    bool uses_shared_memory() const { return shm_attached_; }
    // False once the host destroyed its window (and ours with it).
    bool alive() const { return !gone_; }

    // Shows an area of the surface (whose size is the window's) at the same place.
    void Present(const ui::PixelSurface& surface, const ui::Rect& area);
    // Takes every event waiting, without blocking; areas the server lost are shown again from
    // the surface. The input is in the answer, oldest first.
    const std::vector<X11InputEvent>& Pump(const ui::PixelSurface& surface);

    // A window of the display inside ours, over an area of it; 0 when it cannot be made.
    unsigned long CreateChild(const ui::Rect& area);
    void MoveChild(unsigned long child, const ui::Rect& area);
    void DestroyChild(unsigned long child);

    // Windows of this connection outside ours (popups' own top-level windows): the pump keeps
    // their events for whoever made them instead of dropping them.
    void AdoptWindow(unsigned long window);
    void ReleaseWindow(unsigned long window);
    std::vector<XEvent> TakeAdoptedEvents();
    Visual* visual() const { return visual_; }
    Colormap colormap() const { return colormap_; }
    // A pointer event (buttons, wheel, motion) as the panel's input; false for any other event.
    static bool PointerInput(const XEvent& event, X11InputEvent& out);
    // A picture of that size in this window's visual, in client memory, cleared; none when it
    // cannot be made. Freed with XDestroyImage.
    XImage* CreateClientImage(int width, int height) const;
    // Copies the area of the surface into the same place of a picture in this window's visual.
    void CopyToImage(XImage& image, const ui::PixelSurface& surface, const ui::Rect& area) const;

private:
    X11EditorWindow() = default;
    bool CreateWindow(Window parent, int width, int height, std::string& error);
    void CreatePicture(bool allow_shared_memory);
    void FreePicture();
    // The visual's pixel value of a surface pixel.
    unsigned long PixelValue(uint32_t pixel) const;
    void Translate(XEvent& event, ui::Rect& exposed);
    void TranslateKey(XKeyEvent& event, bool press);

    Display* display_ = nullptr;
    Window window_ = 0;
    Colormap colormap_ = 0;
    GC gc_ = nullptr;
    Visual* visual_ = nullptr;
    int width_ = 1;
    int height_ = 1;
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
    bool shm_attached_ = false;
    bool gone_ = false;
    bool detectable_repeat_ = false;
    std::bitset<256> keys_down_;
    std::vector<X11InputEvent> events_;
    std::vector<Window> children_;
    std::vector<Window> adopted_;
    std::vector<XEvent> adopted_events_;
};

}  // namespace vl::x11
