/*
 * Connects a self-drawing display to the window system and to its document object. Paint, mouse,
 * key, menu and command events reach the display while it has an owner; the ordinary CWndOb
 * handling mostly follows. The window listens to the owner from construction to destruction, and
 * when the owner dies the display forgets it, which turns the handlers' display calls off. Menus
 * open on the top window and return their command through contextObject.
 */
#include "gui/displays/my_owner_drawn.h"

#include "document/doc_ob.h"
#include "document/notification_codes.h"
#include "gui/visual/popup_menu.h"
#include "gui/visual/virtual_window.h"
#include "platform/ui/system_colours.h"

// With a paint object the new window is adopted as its child. Without one it has no parent, and
// the caller gets the sole pointer to it.
CMyOwnerDrawn* hasOwnerDrawn::CreateDisplayWindow(std::unique_ptr<hasOwnerDrawn> display,
                                                  CVisualOb* paint_object) {
    auto* window = new CMyOwnerDrawn(std::move(display));
    if (paint_object != nullptr)
        paint_object->AdoptChild(window, false);
    return window;
}

void hasOwnerDrawn::SelectModule(CMyOwnerDrawn& window) {
    if (CVisualOb* module = window.Parent())
        module->SetSelected(true);
}

// The display's own size serves as the rectangle until a real window exists. Registering with the
// owner is what later brings the repaint and dying notices.
CMyOwnerDrawn::CMyOwnerDrawn(std::unique_ptr<hasOwnerDrawn> display)
    : display_(std::move(display)) {
    SetFlags(VF_MENU_FROM_PARENT | VF_FILL_HEIGHT | VF_FILL_WIDTH, true);
    const Size size = display_->GetSize();
    rect_ = {0, 0, size.width, size.height};
    if (CDocOb* owner = display_->Owner())
        owner->AddListener(this);
}

// Close is called in the body because display_ still exists here; members are destroyed only after
// the body ends.
CMyOwnerDrawn::~CMyOwnerDrawn() {
    if (CDocOb* owner = display_->Owner())
        owner->RemoveListener(this);
    Close();
}

void CMyOwnerDrawn::OnNotify(Notifier* sender, int32_t code, intptr_t argument) {
    CDocOb* owner = display_->Owner();
    if (owner != nullptr && sender == static_cast<Notifier*>(owner)) {
        // The display refers to the document object, so it has to let go before that object is
        // gone. From then on the Owner() tests in the handlers keep calls away from it.
        if (code == NC_OBJECT_DYING) {
            display_->ForgetOwner();
            return;
        }
        if (code == NC_CONTENT_CHANGED) {
            // Without a window there is nothing to invalidate, and a later first paint reads the
            // current content anyway.
            if (HasWindow())
                window()->invalidate();
            return;
        }
    }
    CWndOb::OnNotify(sender, code, argument);
}

void CMyOwnerDrawn::Open() {
    CreateChildWindow();
    CWndOb::Open();
}

void CMyOwnerDrawn::OnWindowPaint(DC& dc) {
    // The class background is erased first; the display paints everything else.
    dc.fill_solid_rect(GetBounds(), vl::ui::system_colour(vl::ui::SystemColour::dark_shadow_3d));
    if (display_->Owner() == nullptr)
        return;
    // Displays change colours, alignment and background mode without putting them back; the saved
    // state undoes that after Paint.
    const int level = dc.save();
    display_->Paint(*this, dc);
    dc.restore(level);
}

// A press takes the capture, so a drag goes on when the pointer leaves the window. Moves reach the
// display only under that capture. With the owner gone, the default handling and the capture still
// run, which keeps press and release paired.
void CMyOwnerDrawn::OnWindowMouse(vl::gui::MouseMessage message, int flags, Point point,
                                  int delta) {
    const bool live = display_->Owner() != nullptr;
    switch (message) {
        case vl::gui::MouseMessage::press:
            if (live)
                display_->OnLButtonDown(*this, flags, point.x, point.y);
            DefaultLButtonDown(flags, point.x, point.y);
            SetCapture();
            break;
        case vl::gui::MouseMessage::move:
            if (live && HasWindow() && window()->has_capture())
                display_->OnMouseMove(*this, flags, point.x, point.y);
            break;
        case vl::gui::MouseMessage::release:
            // A release without the capture belongs to a press made elsewhere and is dropped
            // whole, routing included.
            if (!HasWindow() || !window()->has_capture())
                break;
            if (live)
                display_->OnLButtonUp(*this, flags, point.x, point.y);
            RouteLButtonUp(flags, point.x, point.y);
            ReleaseWindowCapture();
            break;
        case vl::gui::MouseMessage::wheel:
            RouteMouseWheel(flags, delta, point.x, point.y);
            break;
        case vl::gui::MouseMessage::context: {
            // No context menu opens while a capture is held, for instance in the middle of a drag.
            if (captureOwner != nullptr)
                break;
            lastPoint = point;
            NotifyPressed();
            CMenu menu;
            AddContextMenuItems(&menu, point.x, point.y);
            if (!menu.empty())
                ShowMenuOnTopWindow(std::move(menu), point);
            break;
        }
    }
}

// The base class gets the key as well, even when the display has acted on it; a display cannot
// consume keys. OnKeyUp works the same way.
void CMyOwnerDrawn::OnKeyDown(int key, int repeat, int flags) {
    if (display_->Owner() != nullptr)
        display_->OnKeyDown(*this, key, repeat, flags);
    CWndOb::OnKeyDown(key, repeat, flags);
}

void CMyOwnerDrawn::OnKeyUp(int key, int repeat, int flags) {
    if (display_->Owner() != nullptr)
        display_->OnKeyUp(*this, key, repeat, flags);
    CWndOb::OnKeyUp(key, repeat, flags);
}

void CMyOwnerDrawn::AddContextMenuItems(CMenu* menu, int x, int y) {
    contextObject = this;
    if (display_->Owner() != nullptr && menu != nullptr)
        display_->AddContextMenuItems(*this, *menu, x, y);
    CWndOb::AddContextMenuItems(menu, x, y);
}

// The display is asked first, and its true result ends the handling. False passes the command on
// to the base class.
void CMyOwnerDrawn::OnCommand(int id, int x, int y) {
    if (display_->Owner() != nullptr && display_->OnCommand(*this, id))
        return;
    CWndOb::OnCommand(id, x, y);
}

// This path bypasses AddContextMenuItems, so it has to name the receiver of the command itself.
void CMyOwnerDrawn::OpenPopupMenu(CMenu menu, Point point) {
    contextObject = this;
    ShowMenuOnTopWindow(std::move(menu), point);
}

CWndOb* CMyOwnerDrawn::TopWindowOb() {
    CWndOb* top = this;
    while (CWndOb* above = top->FindWindowOb())
        top = above;
    return top;
}

void CMyOwnerDrawn::ShowMenuOnTopWindow(CMenu menu, Point point) {
    // Menus are overlays of the editor's top window, where the chosen item comes back as a
    // command for contextObject at lastPoint.
    CWndOb* top = TopWindowOb();
    Point at = point;
    // Moves the point from this window's client area to the top window's by way of the screen.
    // With origins (300, 200) and (100, 50), the point (96, 12) becomes (296, 162). If either
    // window is missing, the point stays as it is.
    if (HasWindow() && top->HasWindow()) {
        const Point mine = window()->screen_origin();
        const Point theirs = top->window()->screen_origin();
        at = {point.x + mine.x - theirs.x, point.y + mine.y - theirs.y};
    }
    lastPoint = at;
    top->OpenMenu(std::move(menu), at);
}
