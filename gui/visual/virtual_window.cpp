/*
 * Maintains the window tree and turns each change in it into dirty areas for the display to
 * repaint. Parents, children and the display's list of top-level windows are linked by plain
 * pointers, and the front of each list is the topmost window. Capture, focus and timers are stored
 * in the display, keyed by or pointing to the window, so the destructor must clear them there.
 */
#include "gui/visual/virtual_window.h"

#include <algorithm>

#include "gui/visual/headless_display.h"

namespace vl::gui {

VirtualWindow::VirtualWindow(HeadlessDisplay& display, VirtualWindow* parent, const ui::Rect& rect,
                             WindowClient* client)
    : display_(display), parent_(parent), rect_(rect), client_(client) {
    auto& siblings = parent_ != nullptr ? parent_->children_ : display_.top_;
    siblings.insert(siblings.begin(), this);
    invalidate();
}

VirtualWindow::~VirtualWindow() {
    // The area is taken first because it depends on the parent chain that is still linked here.
    display_.add_dirty(visible_screen_rect());
    for (VirtualWindow* child : children_)
        child->parent_ = nullptr;
    if (parent_ != nullptr)
        parent_->detach_child(this);
    else
        std::erase(display_.top_, this);
    display_.forget(this);
}

void VirtualWindow::detach_child(VirtualWindow* child) {
    std::erase(children_, child);
}

ui::Point VirtualWindow::screen_origin() const {
    ui::Point origin{rect_.left, rect_.top};
    for (const VirtualWindow* up = parent_; up != nullptr; up = up->parent_) {
        origin.x += up->rect_.left;
        origin.y += up->rect_.top;
    }
    return origin;
}

ui::Rect VirtualWindow::visible_screen_rect() const {
    const ui::Point origin = screen_origin();
    ui::Rect visible = client_rect().offset(origin.x, origin.y);
    // A window at 10..60 in a parent shown at 100..140 starts at 110 and would end at 160; the cut
    // leaves 110..140.
    for (const VirtualWindow* up = parent_; up != nullptr; up = up->parent_) {
        const ui::Point o = up->screen_origin();
        visible = visible.intersect(up->client_rect().offset(o.x, o.y));
    }
    return visible;
}

void VirtualWindow::move(const ui::Rect& rect) {
    if (rect == rect_)
        return;
    // The old area is recorded before the rectangle changes and the new one after, so what lay
    // beneath is painted as well.
    display_.add_dirty(visible_screen_rect());
    rect_ = rect;
    invalidate();
}

void VirtualWindow::raise() {
    auto& siblings = parent_ != nullptr ? parent_->children_ : display_.top_;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    // A window cut loose by its parent's destruction is in neither list, so it is not found and
    // nothing happens.
    if (it == siblings.begin() || it == siblings.end())
        return;
    siblings.erase(it);
    siblings.insert(siblings.begin(), this);
    invalidate();
}

void VirtualWindow::invalidate(const ui::Rect& client_area) {
    const ui::Point origin = screen_origin();
    display_.add_dirty(client_area.intersect(client_rect())
                           .offset(origin.x, origin.y)
                           .intersect(visible_screen_rect()));
}

void VirtualWindow::set_capture() {
    display_.set_capture(this);
}

void VirtualWindow::release_capture() {
    // Another window's capture is left alone.
    if (display_.capture_ == this)
        display_.set_capture(nullptr);
}

bool VirtualWindow::has_capture() const {
    return display_.capture_ == this;
}

void VirtualWindow::set_focus() {
    display_.set_focus(this);
}

bool VirtualWindow::has_focus() const {
    return display_.focus_ == this;
}

void VirtualWindow::set_timer(int id, int period_ms) {
    const int period = std::max(1, period_ms);
    display_.timers_[{this, id}] = {period, display_.now_ms() + period};
}

void VirtualWindow::kill_timer(int id) {
    display_.timers_.erase({this, id});
}

}  // namespace vl::gui
