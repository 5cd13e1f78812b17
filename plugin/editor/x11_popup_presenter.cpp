/*
 * Gives popups that the headless presenter keeps on a surface of their own a real X11 window each.
 * Show lets the headless presenter create the surface first and wraps it in a TopLevel when one is
 * needed; the TopLevel enters itself in top_levels_ and leaves it when deleted. Idle takes the
 * waiting events from the editor's window, passes each to the TopLevel with that window id, then
 * has them refresh their pictures and ends with the headless presenter's own idle step. The
 * windows share the editor window's connection, visual and colormap.
 */
#include "plugin/editor/x11_popup_presenter.h"

#include <X11/Xutil.h>

#include <algorithm>

#include "platform/x11/x11_editor_window.h"
#include "platform/x11/x11_error_trap.h"

namespace {

// Where the editor window's corner is on its screen, and the screen's size; false when the
// server cannot say.
bool editor_on_screen(vl::x11::X11EditorWindow& editor, vl::ui::Point& corner,
                      vl::ui::Size& screen) {
    // A request on a window that no longer exists raises an X error, and Xlib's default handler
    // ends the process. The trap turns that into a false result.
    Display* display = editor.display();
    vl::x11::X11ErrorTrap trap(display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, editor.window(), &attributes) == 0 || trap.failed())
        return false;
    XWindowAttributes root{};
    Window child = 0;
    int x = 0;
    int y = 0;
    // The attributes give a place relative to the parent window only, so the corner is translated
    // to the root, however deeply the host nests the editor.
    if (XGetWindowAttributes(display, attributes.root, &root) == 0 ||
        !XTranslateCoordinates(display, editor.window(), attributes.root, 0, 0, &x, &y, &child) ||
        trap.failed())
        return false;
    corner = {x, y};
    screen = {root.width, root.height};
    return true;
}

}  // namespace

// A popup's own window: the headless presenter's surface of its own gives the pixels and takes
// the pointer input, this shows the one and delivers the other.
class X11PopupPresenter::TopLevel : public vl::gui::PopupSurface {
public:
    // Enters the list even when Create could make no window, so that Refresh still lets the popup
    // paint.
    TopLevel(X11PopupPresenter& presenter, std::unique_ptr<vl::gui::PopupSurface> surface,
             vl::gui::EditorPopupPresenter::DetachedPopup& pixels)
        : presenter_(presenter),
          editor_(*presenter.window_),
          surface_(std::move(surface)),
          pixels_(pixels) {
        Create();
        presenter_.top_levels_.push_back(this);
    }
    // The window goes in the body; surface_, as a member, is released only afterwards.
    ~TopLevel() override {
        std::erase(presenter_.top_levels_, this);
        Destroy();
    }

    vl::ui::Rect rect() const override { return surface_->rect(); }
    void invalidate() override { surface_->invalidate(); }
    bool own_window() const override { return true; }
    unsigned long window() const { return window_; }

    // An Expose is only noted, so several in one batch cost a single push in Refresh. Pointer
    // positions are relative to the popup's window and need no shift, because Push puts the pixels
    // at its corner.
    void Handle(const XEvent& event) {
        if (event.type == Expose) {
            exposed_ = true;
            return;
        }
        vl::x11::X11InputEvent in;
        if (!vl::x11::X11EditorWindow::PointerInput(event, in))
            return;
        using Kind = vl::x11::X11InputEvent::Kind;
        using vl::gui::MouseMessage;
        const MouseMessage message = in.kind == Kind::press     ? MouseMessage::press
                                     : in.kind == Kind::release ? MouseMessage::release
                                     : in.kind == Kind::wheel   ? MouseMessage::wheel
                                     : in.kind == Kind::context ? MouseMessage::context
                                                                : MouseMessage::move;
        // Keep this last: the popup may close in response, and this object may go with it.
        pixels_.Mouse(message, {in.x, in.y}, in.flags, in.delta);
    }

    // Paints what the popup asked to and shows it, or all of it again after the server lost it.
    void Refresh() {
        // Paint runs before the test, so a popup without a window paints too.
        const bool painted = pixels_.Paint();
        if ((painted || exposed_) && image_ != nullptr) {
            exposed_ = false;
            Push();
        }
    }

private:
    void Create() {
        const vl::ui::Rect rect = surface_->rect();
        // X refuses a width or height of 0, and its protocol carries positions as signed 16-bit
        // numbers. An empty rectangle thus gets a 1 by 1 window.
        width_ = std::clamp(rect.width(), 1, 32767);
        height_ = std::clamp(rect.height(), 1, 32767);
        vl::ui::Point corner;
        vl::ui::Size screen;
        // Leaves window_ at 0 and image_ null, which Destroy and Refresh take as nothing to
        // release or show.
        if (!editor_on_screen(editor_, corner, screen))
            return;
        // On the screen as far as it reaches, whatever the editor's place.
        const int x = std::clamp(corner.x + rect.left, 0, std::max(0, screen.width - width_));
        // With the editor's corner at 900, a popup top of 100, a height of 400 and a screen of
        // 1080, 1000 is pulled back to 680. A popup taller than the screen starts at 0.
        const int y = std::clamp(corner.y + rect.top, 0, std::max(0, screen.height - height_));
        Display* display = editor_.display();
        vl::x11::X11ErrorTrap trap(display);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;  // a menu: no window manager frames or moves it
        attributes.background_pixmap = None;
        // A window whose depth or visual differs from its parent's needs its own border pixel and
        // colormap; the inherited defaults would fail with BadMatch.
        attributes.border_pixel = 0;
        attributes.colormap = editor_.colormap();
        attributes.event_mask =
            ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
        window_ = XCreateWindow(
            display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width_),
            static_cast<unsigned>(height_), 0, 24, InputOutput, editor_.visual(),
            CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask,
            &attributes);
        // XCreateWindow returns an id before the server has answered, so only the trap tells
        // whether the window exists.
        if (trap.failed()) {
            window_ = 0;
            return;
        }
        // From here on, Idle receives this window's events through TakeAdoptedEvents.
        editor_.AdoptWindow(window_);
        gc_ = XCreateGC(display, window_, 0, nullptr);
        XMapRaised(display, window_);
        image_ = editor_.CreateClientImage(width_, height_);
    }

    void Destroy() {
        // XDestroyImage frees the pixel memory together with the structure.
        if (image_ != nullptr)
            XDestroyImage(image_);
        image_ = nullptr;
        if (window_ == 0)
            return;
        editor_.ReleaseWindow(window_);
        vl::x11::X11ErrorTrap trap(editor_.display());
        if (gc_ != nullptr)
            XFreeGC(editor_.display(), gc_);
        XDestroyWindow(editor_.display(), window_);
        // Without the flush the destroy request could wait in Xlib's buffer and leave a closed
        // menu on the screen.
        XFlush(editor_.display());
    }

    void Push() {
        const vl::ui::PixelSurface& pixels = pixels_.pixels();
        // The window and image keep the size they were created with, so only the part they share
        // with the popup's pixels is copied.
        const int width = std::min(width_, pixels.width());
        const int height = std::min(height_, pixels.height());
        editor_.CopyToImage(*image_, pixels, {0, 0, width, height});
        vl::x11::X11ErrorTrap trap(editor_.display());
        XPutImage(editor_.display(), window_, gc_, image_, 0, 0, 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    }

    X11PopupPresenter& presenter_;
    vl::x11::X11EditorWindow& editor_;
    std::unique_ptr<vl::gui::PopupSurface> surface_;
    vl::gui::EditorPopupPresenter::DetachedPopup& pixels_;
    Window window_ = 0;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    int width_ = 1;
    int height_ = 1;
    bool exposed_ = false;
};

X11PopupPresenter::X11PopupPresenter(vl::gui::HeadlessDisplay& display, vl::ui::Rect screen)
    : headless_(display, screen) {}

// Every surface returned by Show must be gone by now, as a TopLevel's destructor reaches back into
// top_levels_.
X11PopupPresenter::~X11PopupPresenter() = default;

vl::ui::Rect X11PopupPresenter::screen_rect() const {
    vl::ui::Point corner;
    vl::ui::Size screen;
    if (window_ == nullptr || !window_->alive() || !editor_on_screen(*window_, corner, screen))
        return headless_.screen_rect();
    // With the editor's corner at (200, 100) on a 1920 by 1080 screen, the result is left -200,
    // top -100, right 1720, bottom 980.
    return {-corner.x, -corner.y, screen.width - corner.x, screen.height - corner.y};
}

std::unique_ptr<vl::gui::PopupSurface> X11PopupPresenter::Show(const vl::ui::Rect& rect,
                                                               Input input,
                                                               vl::gui::PopupClient& client) {
    std::unique_ptr<vl::gui::PopupSurface> surface = headless_.Show(rect, input, client);
    if (!surface->own_window() || window_ == nullptr || !window_->alive() ||
        headless_.detached().empty())
        return surface;
    // The surface just made is the last of its own.
    vl::gui::EditorPopupPresenter::DetachedPopup& pixels = *headless_.detached().back();
    return std::make_unique<TopLevel>(*this, std::move(surface), pixels);
}

void X11PopupPresenter::Idle() {
    if (window_ != nullptr) {
        // A popup's input may close it, or others: each event finds its window's owner anew.
        for (const XEvent& event : window_->TakeAdoptedEvents()) {
            // An event whose window has closed meanwhile finds no owner and is dropped.
            const auto it = std::find_if(top_levels_.begin(), top_levels_.end(), [&](TopLevel* t) {
                return t->window() == event.xany.window;
            });
            if (it != top_levels_.end())
                (*it)->Handle(event);
        }
    }
    // Painting follows the events, so what the input changed is shown in the same step.
    for (TopLevel* top_level : std::vector<TopLevel*>(top_levels_))
        top_level->Refresh();
    // Surfaces without a window still paint, as the headless presenter's do.
    headless_.Idle();
}

std::vector<unsigned long> X11PopupPresenter::windows() const {
    std::vector<unsigned long> out;
    for (const TopLevel* top_level : top_levels_)
        out.push_back(top_level->window());
    return out;
}
