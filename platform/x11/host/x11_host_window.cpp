/*
 * Opens a top-level window on its own X connection and drives it as a user would. Open returns
 * once the window is mapped, and the other calls rely on the connection and window it made. Mouse
 * calls end in MoveTo and Button, key calls in Key, and all of them inject input at the server, so
 * it reaches whichever window is under the pointer or has the focus. They flush without waiting;
 * Sync waits for the server, but not for another client to react.
 */
#include "platform/x11/host/x11_host_window.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>

#include "platform/x11/x11_error_trap.h"

namespace vl::x11 {

namespace {

// The 8 bits of one colour from a pixel value, by its mask.
uint8_t colour_part(unsigned long pixel, unsigned long mask) {
    // The loop below would not end on a mask without bits.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    // The largest value the mask can hold, so a part of any width is stretched to 0..255. With
    // mask 0xF800 the top is 31: a part of 31 gives 255, and 16 gives 16 * 255 / 31 = 131.
    const unsigned long top = mask >> shift;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / top);
}

}  // namespace

std::unique_ptr<X11HostWindow> X11HostWindow::Open(const std::string& display_name, int width,
                                                   int height, std::string& error) {
    // Owned from the start, so each early return runs the destructor, which frees just what exists
    // by then.
    std::unique_ptr<X11HostWindow> made(new X11HostWindow());
    // A null name makes Xlib use the DISPLAY variable.
    made->display_ = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
    if (made->display_ == nullptr) {
        error = "cannot connect to the X display " +
                (display_name.empty() ? std::string("named by DISPLAY") : display_name);
        return nullptr;
    }
    Display* d = made->display_;
    XVisualInfo info{};
    if (XMatchVisualInfo(d, DefaultScreen(d), 24, TrueColor, &info) == 0) {
        error = "the display has no 24-bit true-colour visual";
        return nullptr;
    }
    // X refuses a size of 0, and its window sizes are 16-bit.
    made->width_ = std::clamp(width, 1, 32767);
    made->height_ = std::clamp(height, 1, 32767);
    // A window whose visual differs from its parent's needs a colormap of that visual and a border
    // pixel, or the server refuses it.
    made->colormap_ = XCreateColormap(d, DefaultRootWindow(d), info.visual, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0;
    attributes.border_pixel = 0;
    attributes.colormap = made->colormap_;
    attributes.event_mask = StructureNotifyMask;
    made->window_ =
        XCreateWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(made->width_),
                      static_cast<unsigned>(made->height_), 0, 24, InputOutput, info.visual,
                      CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    XStoreName(d, made->window_, "vlhost editor");
    XMapRaised(d, made->window_);
    XEvent event;
    // The event mask was set at creation, before the mapping, so this MapNotify cannot be missed.
    // Other structure events met on the way are dropped.
    do
        XWindowEvent(d, made->window_, StructureNotifyMask, &event);
    while (event.type != MapNotify);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    made->has_xtest_ = XTestQueryExtension(d, &event_base, &error_base, &major, &minor) != 0;
    return made;
}

X11HostWindow::~X11HostWindow() {
    if (display_ == nullptr)
        return;
    {
        // The trap's scope ends before the connection it works on is closed.
        X11ErrorTrap trap(display_);
        if (window_ != 0)
            XDestroyWindow(display_, window_);
        if (colormap_ != 0)
            XFreeColormap(display_, colormap_);
    }
    XCloseDisplay(display_);
}

void X11HostWindow::Resize(int width, int height) {
    width_ = std::clamp(width, 1, 32767);
    height_ = std::clamp(height, 1, 32767);
    XResizeWindow(display_, window_, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
    XSync(display_, False);
}

void X11HostWindow::MoveTo(int x, int y) {
    if (!has_xtest_)
        return;
    // Injected motion takes root window coordinates, so the point is converted first.
    int root_x = 0, root_y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), x, y, &root_x, &root_y,
                          &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), root_x, root_y, CurrentTime);
    XFlush(display_);
}

void X11HostWindow::Button(int x, int y, int button, bool down) {
    if (!has_xtest_)
        return;
    // A button event carries no position and happens where the pointer is, so the move has to come
    // first.
    MoveTo(x, y);
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    XFlush(display_);
}

void X11HostWindow::Press(int x, int y, int button) {
    Button(x, y, button, true);
}

void X11HostWindow::Release(int x, int y, int button) {
    Button(x, y, button, false);
}

void X11HostWindow::Click(int x, int y, int button) {
    Press(x, y, button);
    Release(x, y, button);
}

bool X11HostWindow::Key(const std::string& keysym_name, bool down) {
    const KeySym keysym = XStringToKeysym(keysym_name.c_str());
    if (!has_xtest_ || keysym == NoSymbol)
        return false;
    // Finds the key that carries the symbol but presses no modifier: "A" presses the same key as
    // "a", and a capital needs "Shift_L" held down around it.
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    if (code == 0)
        return false;
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    XFlush(display_);
    return true;
}

bool X11HostWindow::KeyDown(const std::string& keysym_name) {
    return Key(keysym_name, true);
}

bool X11HostWindow::KeyUp(const std::string& keysym_name) {
    return Key(keysym_name, false);
}

void X11HostWindow::Sync() {
    XSync(display_, False);
}

std::optional<ui::PixelSurface> X11HostWindow::Grab() {
    X11ErrorTrap trap(display_);
    // The server answers with an error when the window is not viewable; the trap turns that into
    // an empty result.
    XImage* image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(width_),
                              static_cast<unsigned>(height_), AllPlanes, ZPixmap);
    if (image == nullptr || trap.failed()) {
        if (image != nullptr)
            XDestroyImage(image);
        return std::nullopt;
    }
    ui::PixelSurface picture(width_, height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.set_colour(
                x, y,
                ui::rgb(colour_part(pixel, image->red_mask), colour_part(pixel, image->green_mask),
                        colour_part(pixel, image->blue_mask)));
        }
    // Frees the pixels along with the image record.
    XDestroyImage(image);
    return picture;
}

}  // namespace vl::x11
