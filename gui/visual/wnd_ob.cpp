/*
 * Ties a node of the visual tree to a window: tree rectangles become window positions, and window
 * messages become calls on the tree. Mouse input comes in at client points, has the scroll offset
 * added and goes to the Route functions; painting and invalidation subtract the same offset. Key
 * input goes to the class-wide focus object instead. A context click stores its point and may open
 * a menu, and a later choice runs the command on the object that supplied the items. Closing the
 * object or replacing its window also ends its menu.
 */
#include "gui/visual/wnd_ob.h"

#include "gui/visual/headless_display.h"

CWndOb::MenuPresenter* CWndOb::menuPresenter = nullptr;

CWndOb::CWndOb() = default;

// Derived parts are already gone here, so a presenter told of the menu's end can use the owner
// only as a CWndOb.
CWndOb::~CWndOb() {
    DestroyWindow();
}

vl::ui::Rect CWndOb::HostedRect() {
    CWndOb* host = FindWindowOb();
    if (host == nullptr || Parent() == nullptr)
        return rect_;
    // The rectangle is in the parent's coordinates, so it shifts by the parent's origin in the
    // host, less the host's scroll. With a rectangle at (10, 10), an origin of (30, 40) and a
    // scroll of (0, 25), the window lands at (40, 25).
    const Point origin = Parent()->MapPoint(host, {0, 0});
    const Point scroll = host->ScrollOffset();
    return rect_.offset(origin.x - scroll.x, origin.y - scroll.y);
}

void CWndOb::SetRect(const Rect& rect) {
    rect_ = rect;
    if (window_ == nullptr)
        return;
    // A top-level window stays at (0, 0) whatever the rectangle's corner is; only its size
    // follows.
    if (window_->parent() != nullptr)
        window_->move(HostedRect());
    else
        window_->move({0, 0, rect.width(), rect.height()});
    if (HasFlags(VF_INVALIDATE_ON_MOVE))
        window_->invalidate();
}

vl::ui::Rect CWndOb::GetBounds() {
    if (window_ != nullptr)
        return window_->client_rect();
    return {0, 0, rect_.width(), rect_.height()};
}

vl::ui::Point CWndOb::ToWindowCoords(int x, int y) {
    if (window_ == nullptr)
        return {x, y};
    const Point origin = window_->screen_origin();
    const Point scroll = ScrollOffset();
    return {x + origin.x - scroll.x, y + origin.y - scroll.y};
}

void CWndOb::MoveBy(Point offset) {
    // Moves the window alone; rect_ keeps its value, and a top-level window stays put.
    if (window_ != nullptr && window_->parent() != nullptr)
        window_->offset(offset.x, offset.y);
}

void CWndOb::Close() {
    CVisualOb::Close();
    DestroyWindow();
}

void CWndOb::InvalidateRect(const Rect& rect) {
    if (!HasFlags(VF_OPEN) || window_ == nullptr)
        return;
    // Callers pass content coordinates, while the window invalidates in client coordinates.
    const Point scroll = ScrollOffset();
    window_->invalidate(rect.offset(-scroll.x, -scroll.y));
}

void CWndOb::BringToFront() {
    if (window_ != nullptr)
        window_->raise();
}

void CWndOb::SetFocus() {
    CVisualOb::SetFocus();
    if (window_ != nullptr)
        window_->set_focus();
}

void CWndOb::KillFocus() {
    CVisualOb::KillFocus();
}

void CWndOb::DrawBackground(DC& dc) {
    dc.fill_solid_rect(GetBounds(), vl::ui::rgb(255, 255, 255));
}

void CWndOb::RepaintChild(CVisualOb* child) {
    if (window_ == nullptr || child == nullptr)
        return;
    vl::ui::DeviceContext dc = window_->display().window_dc(*window_);
    const Rect bounds = child->GetBounds();
    const Point origin = child->MapPoint(this, {0, 0});
    const Point scroll = ScrollOffset();
    // Every tile gets the background and all children, not just the one child, so siblings that
    // overlap it keep their place in the painting order.
    vl::gui::repaint_child_in_tiles(dc, tile_, origin, {bounds.width(), bounds.height()}, scroll,
                                    [this](vl::ui::DeviceContext& tile_dc) {
                                        DrawBackground(tile_dc);
                                        PaintChildren(tile_dc);
                                    });
}

void CWndOb::SetCapture() {
    if (window_ != nullptr)
        window_->set_capture();
    captureOwner = this;
}

void CWndOb::CreateTopWindow(vl::gui::HeadlessDisplay& display) {
    DestroyWindow();
    window_ = std::make_unique<vl::gui::VirtualWindow>(
        display, nullptr, Rect{0, 0, rect_.width(), rect_.height()}, this);
}

bool CWndOb::CreateChildWindow() {
    CWndOb* host = FindWindowOb();
    // Tested before the old window is destroyed, so a failed call leaves that window and its menu
    // as they were.
    if (host == nullptr || host->window() == nullptr)
        return false;
    DestroyWindow();
    window_ = std::make_unique<vl::gui::VirtualWindow>(host->window()->display(), host->window(),
                                                       HostedRect(), this);
    return true;
}

void CWndOb::ForgetMenu() {
    const bool had_menu = menu_.has_value();
    // The menu is emptied before the presenter hears of it, so a call back into this function
    // finds nothing to close and does not notify twice.
    menu_.reset();
    if (had_menu && menuPresenter != nullptr)
        menuPresenter->MenuClosed(*this);
}

void CWndOb::DismissMenu() {
    ForgetMenu();
}

void CWndOb::DestroyWindow() {
    ForgetMenu();
    if (window_ == nullptr)
        return;
    // The owner may be a descendant that got the mouse through this window, so the test is on the
    // window's capture and must come before the reset.
    if (captureOwner != nullptr && window_->has_capture())
        captureOwner = nullptr;
    window_.reset();
}

void CWndOb::ReleaseWindowCapture() {
    if (window_ != nullptr)
        window_->release_capture();
}

void CWndOb::SetTimer(int id, int period_ms) {
    if (window_ != nullptr)
        window_->set_timer(id, period_ms);
}

void CWndOb::KillTimer(int id) {
    if (window_ != nullptr)
        window_->kill_timer(id);
}

void CWndOb::OnWindowPaint(DC& dc) {
    DrawBackground(dc);
    // The content is measured from the window's corner plus the scroll offset.
    const Point scroll = ScrollOffset();
    // The background is painted unshifted because it fills the client area; only the children move
    // with the scroll. The origin is put back afterwards for the caller.
    dc.offset_viewport_origin(-scroll.x, -scroll.y);
    PaintChildren(dc);
    dc.offset_viewport_origin(scroll.x, scroll.y);
}

void CWndOb::OnWindowMouse(vl::gui::MouseMessage message, int flags, Point point, int delta) {
    // The window measures from its client corner; the tree measures this object's content from
    // there plus the scroll offset.
    const Point scroll = ScrollOffset();
    const int x = point.x + scroll.x;
    const int y = point.y + scroll.y;
    switch (message) {
        case vl::gui::MouseMessage::press:
            RouteLButtonDown(flags, x, y);
            break;
        case vl::gui::MouseMessage::move:
            // Moves without a pressed button reach no visual object.
            if (window_ != nullptr && window_->has_capture())
                RouteMouseMove(flags, x, y);
            break;
        case vl::gui::MouseMessage::release:
            if (window_ != nullptr && window_->has_capture()) {
                RouteLButtonUp(flags, x, y);
                // Capture is let go only after the release is routed, so handlers still run with
                // it held. The call checks the window again, which covers a handler that destroyed
                // it.
                ReleaseWindowCapture();
            }
            break;
        case vl::gui::MouseMessage::wheel:
            RouteMouseWheel(flags, delta, x, y);
            break;
        case vl::gui::MouseMessage::context:
            // No menu in the middle of a drag.
            if (captureOwner != nullptr)
                break;
            // Kept in this object's content coordinates, because OnCommandRange maps it to the
            // target when an item is chosen later.
            lastPoint = {x, y};
            ShowContextMenu({x, y});
            break;
    }
}

void CWndOb::OnWindowKey(vl::gui::KeyMessage message, int key, int repeat, int flags) {
    // Without a focus object, key presses and releases fall back to this window's object;
    // characters are dropped in that case.
    CVisualOb* target = focusObject != nullptr ? focusObject : this;
    switch (message) {
        case vl::gui::KeyMessage::down:
            target->OnKeyDown(key, repeat, flags);
            break;
        case vl::gui::KeyMessage::up:
            target->OnKeyUp(key, repeat, flags);
            break;
        case vl::gui::KeyMessage::character:
            if (focusObject != nullptr && focusObject != this)
                focusObject->OnChar(key, repeat, flags);
            break;
    }
}

void CWndOb::OpenMenu(CMenu menu, Point point) {
    // The old menu's closing is reported before the new one is shown, so the presenter never has
    // two for one window.
    ForgetMenu();
    menu_ = std::move(menu);
    menu_point_ = point;
    if (menuPresenter != nullptr)
        menuPresenter->ShowMenu(*this, *menu_, point);
}

bool CWndOb::ChooseMenuItem(int id) {
    if (!menu_ || !menu_->has_item(id))
        return false;
    // Closed before the command runs, so a menu the command opens is not closed by this call.
    ForgetMenu();
    OnCommandRange(id);
    return true;
}

void CWndOb::OnCommandRange(int id) {
    CVisualOb* target = contextObject;
    // Cleared before the command runs, so each target serves one command and a new target set by
    // the command survives.
    contextObject = nullptr;
    if (target == nullptr)
        return;
    const Point p = MapPoint(target, lastPoint);
    target->OnCommand(id, p.x, p.y);
}

void CWndOb::OnWindowCaptureLost() {
    // Another window took the mouse: the gesture that held it is over.
    if (captureOwner != nullptr)
        captureOwner = nullptr;
}
