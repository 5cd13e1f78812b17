/*
 * Turns injected input into calls on window clients and repaints the surface from one accumulated
 * dirty rectangle. A mouse or key call updates the held modifiers, picks a target window and hands
 * its client the message. Areas asked for are merged in dirty_, which idle paints after running
 * the due timers, and what was painted gathers in painted_ until it is taken. Window lists run
 * front to back, so hit tests read them forwards and painting reads them backwards.
 */
#include "gui/visual/headless_display.h"

#include <algorithm>
#include <chrono>

#include "gui/visual/modifier_keys.h"
#include "gui/visual/visual_flags.h"

namespace vl::gui {

namespace {

// An empty rectangle must not take part in the minimum and maximum: {0, 0, 0, 0} joined with {50,
// 50, 60, 60} would otherwise grow to {0, 0, 60, 60}.
ui::Rect united(const ui::Rect& a, const ui::Rect& b) {
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

int64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

HeadlessDisplay::HeadlessDisplay(int width, int height)
    : surface_(width, height), clock_(steady_ms) {}

HeadlessDisplay::~HeadlessDisplay() {
    // Windows outliving the display would point at it: their owners close them first. What
    // remains is cut loose so that nothing reaches a display that is gone.
    for (VirtualWindow* window : std::vector<VirtualWindow*>(top_))
        window->parent_ = nullptr;
}

// One bounding box is kept, not a list, so two small areas in opposite corners cause everything
// between them to be repainted. Parts outside the surface are cut off first.
void HeadlessDisplay::add_dirty(const ui::Rect& screen) {
    dirty_ = united(dirty_, screen.intersect(surface_.bounds()));
}

// Clears the capture, focus, key grab and timers that refer to the window. The client gets no
// lost-capture or lost-focus call from here, unlike in set_capture and set_focus.
void HeadlessDisplay::forget(VirtualWindow* window) {
    if (capture_ == window) {
        capture_ = nullptr;
    }
    if (focus_ == window)
        focus_ = nullptr;
    if (key_grab_ == window)
        key_grab_ = nullptr;
    // erase returns the following entry, which keeps the loop valid while entries go.
    for (auto it = timers_.begin(); it != timers_.end();)
        it = it->first.first == window ? timers_.erase(it) : std::next(it);
}

// The new holder is stored before the old one is told, so a handler that asks for the capture
// already sees the change. Passing null releases it; setting the same window again notifies
// nobody.
void HeadlessDisplay::set_capture(VirtualWindow* window) {
    VirtualWindow* previous = capture_;
    capture_ = window;
    if (previous != nullptr && previous != window && previous->client() != nullptr)
        previous->client()->OnWindowCaptureLost();
}

void HeadlessDisplay::set_focus(VirtualWindow* window) {
    VirtualWindow* previous = focus_;
    focus_ = window;
    if (previous != nullptr && previous != window && previous->client() != nullptr)
        previous->client()->OnWindowFocusLost();
}

VirtualWindow* HeadlessDisplay::deepest_at(const std::vector<VirtualWindow*>& windows,
                                           ui::Point p) {
    // The first window that shows the point wins, and its children are tried before itself.
    // Siblings further back are not considered once one matches.
    for (VirtualWindow* window : windows) {
        if (!window->visible_screen_rect().contains(p))
            continue;
        if (VirtualWindow* inner = deepest_at(window->children(), p))
            return inner;
        return window;
    }
    return nullptr;
}

VirtualWindow* HeadlessDisplay::window_at(ui::Point point) const {
    return deepest_at(top_, point);
}

void HeadlessDisplay::mouse(MouseMessage message, ui::Point point, int flags, int delta) {
    shift_ = (flags & MK_SHIFT) != 0;
    control_ = (flags & MK_CONTROL) != 0;
    ModifierKeys::set(shift_, control_);
    // The listener runs before the target is looked up, so if it closes a popup the message goes
    // to whatever is under the point afterwards.
    if (pointer_listener_ != nullptr)
        pointer_listener_->OnPointer(message, point);
    // These kinds go to the window under the point even during a capture. A move or release goes
    // to the capture holder, so a drag that leaves its window still gets its end.
    const bool by_point = message == MouseMessage::press || message == MouseMessage::wheel ||
                          message == MouseMessage::context;
    VirtualWindow* target = window_at(point);
    if (capture_ != nullptr && !by_point)
        target = capture_;
    if (target == nullptr || target->client() == nullptr)
        return;
    // Clients get window coordinates: surface point (70, 50) in a window at (40, 30) arrives as
    // (30, 20). With a capture the result can be negative or past the window's size.
    const ui::Point origin = target->screen_origin();
    target->client()->OnWindowMouse(message, flags, {point.x - origin.x, point.y - origin.y},
                                    delta);
}

void HeadlessDisplay::press(int x, int y, int flags) {
    mouse(MouseMessage::press, {x, y}, flags | MK_LBUTTON, 0);
}

void HeadlessDisplay::move(int x, int y, int flags) {
    mouse(MouseMessage::move, {x, y}, flags, 0);
}

void HeadlessDisplay::release(int x, int y, int flags) {
    mouse(MouseMessage::release, {x, y}, flags, 0);
}

void HeadlessDisplay::wheel(int x, int y, int delta, int flags) {
    mouse(MouseMessage::wheel, {x, y}, flags, delta);
}

void HeadlessDisplay::context_click(int x, int y, int flags) {
    mouse(MouseMessage::context, {x, y}, flags, 0);
}

void HeadlessDisplay::key(KeyMessage message, int key, int flags) {
    // A character message carries a character code, not a key code, and the two overlap: Ctrl+P
    // arrives as character 16, which equals VK_SHIFT.
    if (key == VK_SHIFT && message != KeyMessage::character)
        shift_ = message == KeyMessage::down;
    if (key == VK_CONTROL && message != KeyMessage::character)
        control_ = message == KeyMessage::down;
    ModifierKeys::set(shift_, control_);
    // Without a focus the frontmost top window gets the key; a key grab overrides both.
    VirtualWindow* target = focus_ != nullptr ? focus_ : (top_.empty() ? nullptr : top_.front());
    if (key_grab_ != nullptr)
        target = key_grab_;
    if (target != nullptr && target->client() != nullptr)
        target->client()->OnWindowKey(message, key, 1, flags);
}

void HeadlessDisplay::set_modifiers(int flags) {
    shift_ = (flags & MK_SHIFT) != 0;
    control_ = (flags & MK_CONTROL) != 0;
    ModifierKeys::set(shift_, control_);
}

void HeadlessDisplay::key_down(int code, int flags) {
    key(KeyMessage::down, code, flags);
}

void HeadlessDisplay::key_up(int code, int flags) {
    key(KeyMessage::up, code, flags);
}

void HeadlessDisplay::character(int code, int flags) {
    key(KeyMessage::character, code, flags);
}

bool HeadlessDisplay::idle() {
    const int64_t now = now_ms();
    // Due timers are collected first because a handler may add or remove entries of timers_ while
    // it runs.
    std::vector<std::pair<VirtualWindow*, int>> due;
    for (auto& [key, timer] : timers_)
        if (timer.due_ms <= now) {
            due.push_back(key);
            // The next time counts from now, so missed periods are dropped: a 50 ms timer due at
            // 100 and polled at 330 runs once and is next due at 380. Setting it before the
            // handler runs lets the handler's own changes stand.
            timer.due_ms = now + timer.period_ms;
        }
    for (const auto& [window, id] : due)
        // A timer handler may have killed another timer or closed a window: only timers still
        // set are run.
        if (timers_.count({window, id}) != 0 && window->client() != nullptr)
            window->client()->OnWindowTimer(id);
    if (dirty_.empty())
        return false;
    const ui::Rect area = dirty_;
    // Cleared before painting, so an area asked for by a paint handler is kept for the next idle
    // step.
    dirty_ = {};
    paint_area(area);
    return true;
}

void HeadlessDisplay::paint_all() {
    dirty_ = {};
    paint_area(surface_.bounds());
}

ui::DeviceContext HeadlessDisplay::window_dc(VirtualWindow& window) {
    ui::DeviceContext dc(surface_);
    const ui::Point origin = window.screen_origin();
    dc.set_viewport_origin(origin);
    dc.reset_clip();
    // The clip is given in the window's coordinates, since the viewport origin is already set. For
    // a window at (40, 30) showing {40, 30, 140, 80} it is {0, 0, 100, 50}.
    dc.intersect_clip_rect(window.visible_screen_rect().offset(-origin.x, -origin.y));
    return dc;
}

void HeadlessDisplay::paint_window(VirtualWindow& window, const ui::Rect& screen) {
    // The area shrinks on the way down the tree; a window with nothing in it ends its whole
    // branch, children included.
    const ui::Rect area = window.visible_screen_rect().intersect(screen);
    if (area.empty())
        return;
    if (window.client() != nullptr) {
        ui::DeviceContext dc = window_dc(window);
        const ui::Point origin = window.screen_origin();
        dc.intersect_clip_rect(area.offset(-origin.x, -origin.y));
        window.client()->OnWindowPaint(dc);
    }
    // Children are on top of their parent, the first child on top of its siblings.
    const std::vector<VirtualWindow*> children = window.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        paint_window(**it, area);
}

ui::Rect HeadlessDisplay::take_painted_area() {
    const ui::Rect area = painted_;
    painted_ = {};
    return area;
}

void HeadlessDisplay::paint_area(const ui::Rect& screen) {
    // Recorded before painting and added to what was not yet taken, so several repaints can be
    // fetched as one area.
    painted_ = united(painted_, screen.intersect(surface_.bounds()));
    const std::vector<VirtualWindow*> windows = top_;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        paint_window(**it, screen);
}

}  // namespace vl::gui
