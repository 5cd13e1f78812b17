// A child window inside the editor's one surface: a rectangle in its parent window's client
// coordinates, a place among its siblings (the first child is on top), a client that paints it
// and takes its input, and timers. Repaints are requested by area and done by the display in its
// idle step. GUI thread only.
#pragma once

#include <vector>

#include "gui/visual/window_client.h"
#include "platform/ui/geometry.h"

namespace vl::gui {

class HeadlessDisplay;

class VirtualWindow {
public:
    // A top-level window of the display when parent is none. The window starts visible.
    VirtualWindow(HeadlessDisplay& display, VirtualWindow* parent, const ui::Rect& rect,
                  WindowClient* client);
    // Leaves its parent, gives up capture, focus and timers, and asks its area repainted; its
    // own child windows are cut loose (their owners destroy them).
    ~VirtualWindow();
    VirtualWindow(const VirtualWindow&) = delete;
    VirtualWindow& operator=(const VirtualWindow&) = delete;

    HeadlessDisplay& display() { return display_; }
    VirtualWindow* parent() const { return parent_; }
    WindowClient* client() const { return client_; }
    // In the parent's client coordinates.
    const ui::Rect& rect() const { return rect_; }
    ui::Rect client_rect() const { return {0, 0, rect_.width(), rect_.height()}; }
    // The client top-left on the surface.
    ui::Point screen_origin() const;
    // The part of the surface the window shows: its rectangle cut by every ancestor's.
    ui::Rect visible_screen_rect() const;
    const std::vector<VirtualWindow*>& children() const { return children_; }

    // Moves and sizes it without changing its place among its siblings.
    void move(const ui::Rect& rect);
    void offset(int dx, int dy) { move(rect_.offset(dx, dy)); }
    // On top of its siblings.
    void raise();
    // A client area to paint again in the next idle step.
    void invalidate(const ui::Rect& client_area);
    void invalidate() { invalidate(client_rect()); }

    void set_capture();
    void release_capture();
    bool has_capture() const;
    void set_focus();
    bool has_focus() const;

    // Every period_ms (at least 1) from now, polled from idle; a timer of the same id restarts.
    void set_timer(int id, int period_ms);
    void kill_timer(int id);

private:
    friend class HeadlessDisplay;
    void detach_child(VirtualWindow* child);

    HeadlessDisplay& display_;
    VirtualWindow* parent_;
    ui::Rect rect_;
    WindowClient* client_;
    std::vector<VirtualWindow*> children_;
};

}  // namespace vl::gui
