/*
 * Puts a window of its own inside the host's window, shows the panel's surface in it and turns X
 * events into input for the panel. Open makes the window and then a picture of the same size, in
 * shared memory if the server allows it. Present copies part of a surface into that picture and
 * sends it; Pump empties the event queue without blocking, repaints what was exposed and returns
 * the input. Once the window is seen to be destroyed, gone_ stops further drawing and child window
 * requests. Events of adopted windows are set aside until they are taken.
 */
#include "platform/x11/x11_editor_window.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/ui/virtual_keys.h"
#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_keys.h"

namespace vl::x11 {

namespace {

// StructureNotifyMask brings the DestroyNotify that sets gone_, and FocusChangeMask the FocusOut
// that clears the held keys.
constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask;

// The first bit of a mask and its width: where a colour's 8 bits go in a pixel value.
int lowest_bit(unsigned long mask) {
    // 0xFF00 gives 8. An empty mask gives 0 instead of looping for ever.
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

int bit_count(unsigned long mask) {
    int bits = 0;
    for (; mask != 0; mask >>= 1)
        bits += static_cast<int>(mask & 1);
    return bits;
}

// Fits an 8-bit part to the mask's width by shifting, then moves it into place. For mask 0xF800 (5
// bits from bit 11), 0xFF becomes 31 and then 0xF800; for a 10-bit mask it becomes 1020, with the
// two low bits zero.
unsigned long place(uint32_t value8, unsigned long mask) {
    const int bits = bit_count(mask);
    const uint32_t scaled = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
    return (static_cast<unsigned long>(scaled) << lowest_bit(mask)) & mask;
}

// The byte at the lowest address holds the 1 on a little-endian machine.
bool native_is_lsb_first() {
    const uint16_t probe = 1;
    uint8_t first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

}  // namespace

std::unique_ptr<X11EditorWindow> X11EditorWindow::Open(unsigned long parent, int width, int height,
                                                       const Options& options, std::string& error) {
    if (parent == 0) {
        error = "no parent window";
        return nullptr;
    }
    // From here on a failure just returns: the destructor releases whatever part was made.
    std::unique_ptr<X11EditorWindow> made(new X11EditorWindow());
    made->display_ =
        XOpenDisplay(options.display_name.empty() ? nullptr : options.display_name.c_str());
    if (made->display_ == nullptr) {
        error = "cannot connect to the X display";
        return nullptr;
    }
    if (!made->CreateWindow(static_cast<Window>(parent), width, height, error))
        return nullptr;
    made->CreatePicture(options.allow_shared_memory);
    if (made->image_ == nullptr) {
        error = "cannot make the window's picture";
        return nullptr;
    }
    return made;
}

// Makes the window, its colormap and its graphics context inside the host's window. On false,
// error holds the reason and the members already set are left for the destructor.
bool X11EditorWindow::CreateWindow(Window parent, int width, int height, std::string& error) {
    width_ = std::clamp(width, 1, 32767);
    height_ = std::clamp(height, 1, 32767);
    // The parent's id comes from the host and may name nothing. Without the trap, Xlib's default
    // error handler would end the host's process.
    X11ErrorTrap trap(display_);
    XWindowAttributes parent_attributes{};
    if (XGetWindowAttributes(display_, parent, &parent_attributes) == 0 || trap.failed()) {
        error = "the host's window is not a window of the display";
        return false;
    }
    // The visual is looked up on the parent's screen, which need not be the default one.
    XVisualInfo info{};
    if (XMatchVisualInfo(display_, XScreenNumberOfScreen(parent_attributes.screen), 24, TrueColor,
                         &info) == 0) {
        error = "the display has no 24-bit true-colour visual";
        return false;
    }
    visual_ = info.visual;
    const Window root = RootWindowOfScreen(parent_attributes.screen);
    // The parent may have another visual, so this window has to bring its own colormap and border
    // pixel.
    colormap_ = XCreateColormap(display_, root, visual_, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;  // the panel paints every pixel itself
    attributes.border_pixel = 0;
    attributes.colormap = colormap_;
    attributes.event_mask = kEventMask;
    window_ = XCreateWindow(display_, parent, 0, 0, static_cast<unsigned>(width_),
                            static_cast<unsigned>(height_), 0, 24, InputOutput, visual_,
                            CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    // XCreateWindow returns an id before the server has judged the request, so a refusal shows
    // through the trap alone. Clearing the id keeps the destructor from destroying a window that
    // never was.
    if (trap.failed()) {
        window_ = 0;
        error = "cannot make a window inside the host's window";
        return false;
    }
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    Bool supported = False;
    // With detectable repeat a held key sends presses without releases between them. If the server
    // lacks it, Translate has to recognise the pairs itself.
    detectable_repeat_ = XkbSetDetectableAutoRepeat(display_, True, &supported) && supported;
    XMapWindow(display_, window_);
    if (trap.failed()) {
        error = "cannot show the window inside the host's window";
        return false;
    }
    return true;
}

// Tries a shared memory picture first and falls back to one in this process's own memory. image_
// stays null when both fail, which Open reports.
void X11EditorWindow::CreatePicture(bool allow_shared_memory) {
    X11ErrorTrap trap(display_);
    if (allow_shared_memory && XShmQueryExtension(display_)) {
        // This lays out the image without pixels; its bytes_per_line is needed to size the
        // segment.
        image_ = XShmCreateImage(display_, visual_, 24, ZPixmap, nullptr, &shm_,
                                 static_cast<unsigned>(width_), static_cast<unsigned>(height_));
        if (image_ != nullptr) {
            const size_t bytes = size_t(image_->bytes_per_line) * size_t(height_);
            shm_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
            void* address =
                shm_.shmid >= 0 ? shmat(shm_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
            // shmat reports failure as -1, not as null.
            if (address != reinterpret_cast<void*>(-1)) {
                shm_.shmaddr = image_->data = static_cast<char*>(address);
                shm_.readOnly = False;
                // A server on another machine (or one that refuses) fails here, and the picture
                // is sent over the connection instead.
                shm_attached_ = XShmAttach(display_, &shm_) && !trap.failed();
            }
            // Marked for removal after the server has tried to attach, because some systems refuse
            // to attach a segment already marked. From here on the segment cannot outlive its
            // users, even after a crash.
            if (shm_.shmid >= 0)
                shmctl(shm_.shmid, IPC_RMID, nullptr);  // freed once both sides let go
            if (!shm_attached_) {
                if (address != reinterpret_cast<void*>(-1))
                    shmdt(address);
                // The pixels belonged to the segment, not to the image, so the pointer is taken
                // out before the image is destroyed.
                image_->data = nullptr;
                XDestroyImage(image_);
                image_ = nullptr;
                shm_ = {};
            }
        }
    }
    if (image_ == nullptr)
        image_ = CreateClientImage(width_, height_);
}

XImage* X11EditorWindow::CreateClientImage(int width, int height) const {
    // Rows are padded to 32 bits, and the 0 lets Xlib work out the row length: at 32 bits a pixel,
    // 100 pixels take 400 bytes.
    XImage* image =
        XCreateImage(display_, visual_, 24, ZPixmap, 0, nullptr, static_cast<unsigned>(width),
                     static_cast<unsigned>(height), 32, 0);
    if (image == nullptr)
        return nullptr;
    // Allocated with calloc because XDestroyImage releases the pixels with free. The zeroed
    // picture starts out black.
    image->data =
        static_cast<char*>(std::calloc(size_t(image->bytes_per_line) * size_t(height), 1));
    if (image->data == nullptr) {
        XDestroyImage(image);
        return nullptr;
    }
    return image;
}

// Releases either kind of picture and does nothing on a second call, since image_ is null by then.
void X11EditorWindow::FreePicture() {
    if (image_ == nullptr)
        return;
    if (shm_attached_) {
        XShmDetach(display_, &shm_);
        // Makes sure the server has let go of the segment before it is unmapped here.
        XSync(display_, False);
        shmdt(shm_.shmaddr);
        image_->data = nullptr;
        shm_attached_ = false;
    }
    XDestroyImage(image_);
    image_ = nullptr;
}

X11EditorWindow::~X11EditorWindow() {
    if (display_ == nullptr)
        return;
    {
        // The trap has to end before the connection closes. Child windows need no calls of their
        // own, as destroying window_ takes them along.
        X11ErrorTrap trap(display_);
        FreePicture();
        if (gc_ != nullptr)
            XFreeGC(display_, gc_);
        // A host that destroyed its window first took ours with it: the error is trapped.
        if (window_ != 0 && !gone_)
            XDestroyWindow(display_, window_);
        if (colormap_ != 0)
            XFreeColormap(display_, colormap_);
    }
    XCloseDisplay(display_);
}

// Takes a pixel as 0xRRGGBB and moves each part to where the visual wants it: 0x123456 stays the
// same with the red mask at 0xFF0000 and becomes 0x563412 with red and blue exchanged.
unsigned long X11EditorWindow::PixelValue(uint32_t pixel) const {
    return place((pixel >> 16) & 0xFF, visual_->red_mask) |
           place((pixel >> 8) & 0xFF, visual_->green_mask) |
           place(pixel & 0xFF, visual_->blue_mask);
}

void X11EditorWindow::CopyToImage(XImage& image, const ui::PixelSurface& surface,
                                  const ui::Rect& area) const {
    // Where the picture's pixels are the surface's byte for byte, rows are copied whole.
    const bool native_order = (image.byte_order == LSBFirst) == native_is_lsb_first();
    // All of this must hold for a plain copy: 32-bit pixels, this machine's byte order and the
    // surface's own colour positions.
    const bool straight = image.bits_per_pixel == 32 && native_order &&
                          visual_->red_mask == 0xFF0000 && visual_->green_mask == 0xFF00 &&
                          visual_->blue_mask == 0xFF;
    for (int y = area.top; y < area.bottom; ++y) {
        // Already moved to the area's left edge, hence the index x - area.left further down.
        const ui::Pixel* from = surface.row(y) + area.left;
        if (straight) {
            char* to = image.data + size_t(y) * size_t(image.bytes_per_line) +
                       size_t(area.left) * sizeof(ui::Pixel);
            std::memcpy(to, from, size_t(area.width()) * sizeof(ui::Pixel));
            continue;
        }
        for (int x = area.left; x < area.right; ++x)
            XPutPixel(&image, x, y, PixelValue(from[x - area.left] & ui::kPixelColourMask));
    }
}

void X11EditorWindow::Present(const ui::PixelSurface& surface, const ui::Rect& area) {
    if (gone_ || image_ == nullptr)
        return;
    // Clipped to window and surface alike, which keeps CopyToImage inside both buffers. An area of
    // 500 x 500 at the origin, with a 400 x 300 window and a 300 x 200 surface, leaves 300 x 200.
    const ui::Rect shown = area.intersect(
        {0, 0, std::min(width_, surface.width()), std::min(height_, surface.height())});
    if (shown.empty())
        return;
    CopyToImage(*image_, surface, shown);
    X11ErrorTrap trap(display_);
    // Picture and window share one coordinate system, so source and destination corners are the
    // same.
    if (shm_attached_)
        XShmPutImage(display_, window_, gc_, image_, shown.left, shown.top, shown.left, shown.top,
                     static_cast<unsigned>(shown.width()), static_cast<unsigned>(shown.height()),
                     False);
    else
        XPutImage(display_, window_, gc_, image_, shown.left, shown.top, shown.left, shown.top,
                  static_cast<unsigned>(shown.width()), static_cast<unsigned>(shown.height()));
    // The trap's end waits for the server: the shared picture is not written while it is read.
}

void X11EditorWindow::TranslateKey(XKeyEvent& event, bool press) {
    char text[8] = {};
    KeySym keysym = NoSymbol;
    const int length = XLookupString(&event, text, sizeof text - 1, &keysym, nullptr);
    // The key's own symbol, whatever Shift makes it type.
    const KeySym base = XLookupKeysym(&event, 0);
    X11InputEvent out;
    out.kind = press ? X11InputEvent::Kind::key_down : X11InputEvent::Kind::key_up;
    // Shift and 1 may type '!', but the key is still looked up as '1'. The symbol actually typed
    // is tried when the base symbol has no virtual key.
    out.key = virtual_key_of_keysym(base != NoSymbol ? base : keysym);
    if (out.key == 0)
        out.key = virtual_key_of_keysym(keysym);
    out.flags = mouse_flags_of_state(event.state);
    // X key codes are 8 bits wide; the mask keeps the index at 255 or below.
    const unsigned code = event.keycode & 0xFF;
    if (press) {
        // A press of a key already held, with no release seen since, is a repeat.
        if (keys_down_.test(code))
            out.flags |= ui::vk::kKeyRepeat;
        keys_down_.set(code);
        // Taken as unsigned so that a Latin-1 character such as 0xE9 arrives as 233, not as a
        // negative number.
        if (length == 1)
            out.character = static_cast<unsigned char>(text[0]);
    } else {
        keys_down_.reset(code);
    }
    events_.push_back(out);
}

// Fills out from a mouse event. False means the event gives the panel nothing: releases of buttons
// other than the left, and presses of buttons above 5 or of the middle one.
bool X11EditorWindow::PointerInput(const XEvent& event, X11InputEvent& out) {
    out = {};
    if (event.type == MotionNotify) {
        out.kind = X11InputEvent::Kind::motion;
        out.x = event.xmotion.x;
        out.y = event.xmotion.y;
        out.flags = mouse_flags_of_state(event.xmotion.state);
        return true;
    }
    if (event.type != ButtonPress && event.type != ButtonRelease)
        return false;
    const XButtonEvent& b = event.xbutton;
    const bool press = event.type == ButtonPress;
    out.x = b.x;
    out.y = b.y;
    out.flags = mouse_flags_of_state(b.state);
    if (b.button == Button1) {
        out.kind = press ? X11InputEvent::Kind::press : X11InputEvent::Kind::release;
        // X reports the button state from just before the event, so a left press lacks the left
        // bit and its release still has it. Both are set right here.
        out.flags = press ? out.flags | ui::vk::kMouseLeft : out.flags & ~ui::vk::kMouseLeft;
    } else if (b.button == Button3 && press) {
        out.kind = X11InputEvent::Kind::context;
    } else if ((b.button == Button4 || b.button == Button5) && press) {
        // X sends a wheel step as a press and a release of button 4 (up) or 5 (down). Counting the
        // press alone gives one notch a step.
        out.kind = X11InputEvent::Kind::wheel;
        out.delta = b.button == Button4 ? ui::vk::kWheelNotch : -ui::vk::kWheelNotch;
    } else {
        return false;
    }
    return true;
}

void X11EditorWindow::Translate(XEvent& event, ui::Rect& exposed) {
    switch (event.type) {
        case Expose:
            // Exposed parts are gathered into one enclosing rectangle, which Pump paints once.
            exposed = exposed.united({event.xexpose.x, event.xexpose.y,
                                      event.xexpose.x + event.xexpose.width,
                                      event.xexpose.y + event.xexpose.height});
            return;
        case ButtonPress:
        case ButtonRelease:
        case MotionNotify: {
            X11InputEvent out;
            if (!PointerInput(event, out))
                return;
            if (event.type == ButtonPress && event.xbutton.button == Button1) {
                // A click gives the panel the keyboard, as a window of its own would have it.
                X11ErrorTrap trap(display_);
                // The event's own time is passed because the server ignores a focus request older
                // than the last focus change.
                XSetInputFocus(display_, window_, RevertToParent, event.xbutton.time);
            }
            events_.push_back(out);
            return;
        }
        case KeyPress:
            TranslateKey(event.xkey, true);
            return;
        case KeyRelease:
            // Without detectable repeat the server sends a release and a press at the same time
            // for every repeat: the release is dropped, the press counts as a repeat.
            if (!detectable_repeat_ && XEventsQueued(display_, QueuedAfterReading) > 0) {
                // Peeking leaves the press in the queue, and the count tested above keeps the call
                // from blocking. As the dropped release never cleared keys_down_, TranslateKey
                // marks that press as a repeat.
                XEvent next;
                XPeekEvent(display_, &next);
                if (next.type == KeyPress && next.xkey.keycode == event.xkey.keycode &&
                    next.xkey.time == event.xkey.time)
                    return;
            }
            TranslateKey(event.xkey, false);
            return;
        case FocusOut:
            // Releases that happen while another window has the focus do not arrive here; a key
            // left marked as held would make its next press look like a repeat.
            keys_down_.reset();
            return;
        case DestroyNotify:
            if (event.xdestroywindow.window == window_)
                gone_ = true;
            return;
        default:
            return;
    }
}

// The returned list is the member itself, so it holds until the next call clears it.
const std::vector<X11InputEvent>& X11EditorWindow::Pump(const ui::PixelSurface& surface) {
    events_.clear();
    ui::Rect exposed;
    // XNextEvent blocks on an empty queue, so it is called just when something is pending. A
    // destroyed window ends the loop at once.
    while (!gone_ && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        // A changed keyboard layout belongs to no window; the key symbols follow it.
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            continue;
        }
        if (event.xany.window != window_) {
            // The children's events are their owners'; adopted windows' wait for theirs.
            if (std::find(adopted_.begin(), adopted_.end(), event.xany.window) != adopted_.end())
                adopted_events_.push_back(event);
            continue;
        }
        Translate(event, exposed);
    }
    // Done after the loop, so several exposures cost one transfer.
    if (!exposed.empty())
        Present(surface, exposed);
    return events_;
}

// Makes and shows a window inside this one; 0 means it could not. It selects no events on the
// child, whose input is left to whoever draws in it.
unsigned long X11EditorWindow::CreateChild(const ui::Rect& area) {
    if (gone_)
        return 0;
    X11ErrorTrap trap(display_);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0;
    attributes.border_pixel = 0;
    attributes.colormap = colormap_;
    // X refuses a width or height of 0, so an empty area becomes 1 x 1.
    const Window child = XCreateWindow(
        display_, window_, area.left, area.top, static_cast<unsigned>(std::max(area.width(), 1)),
        static_cast<unsigned>(std::max(area.height(), 1)), 0, 24, InputOutput, visual_,
        CWBackPixel | CWBorderPixel | CWColormap, &attributes);
    XMapWindow(display_, child);
    if (trap.failed())
        return 0;
    children_.push_back(child);
    return child;
}

void X11EditorWindow::MoveChild(unsigned long child, const ui::Rect& area) {
    // Ids that CreateChild did not record are ignored, so no foreign window gets moved.
    if (gone_ || std::find(children_.begin(), children_.end(), child) == children_.end())
        return;
    X11ErrorTrap trap(display_);
    XMoveResizeWindow(display_, child, area.left, area.top,
                      static_cast<unsigned>(std::max(area.width(), 1)),
                      static_cast<unsigned>(std::max(area.height(), 1)));
}

void X11EditorWindow::DestroyChild(unsigned long child) {
    const auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end())
        return;
    // The entry goes even when gone_ is set: the server has then already destroyed the child along
    // with its parent.
    children_.erase(it);
    if (gone_)
        return;
    X11ErrorTrap trap(display_);
    XDestroyWindow(display_, child);
}

void X11EditorWindow::AdoptWindow(unsigned long window) {
    // Adopting the same window twice keeps one entry. Pump then sets its events aside instead of
    // dropping them.
    if (std::find(adopted_.begin(), adopted_.end(), window) == adopted_.end())
        adopted_.push_back(window);
}

void X11EditorWindow::ReleaseWindow(unsigned long window) {
    std::erase(adopted_, window);
    // Events already set aside go too, so a later TakeAdoptedEvents hands out nothing for a
    // released window.
    std::erase_if(adopted_events_, [window](const XEvent& e) { return e.xany.window == window; });
}

std::vector<XEvent> X11EditorWindow::TakeAdoptedEvents() {
    // Leaves an empty list behind, so each event is handed over once. Until then events pile up
    // across calls of Pump.
    return std::exchange(adopted_events_, {});
}

}  // namespace vl::x11
