// One scroll bar of a scroll decorator: its range, page and thumb position, the largest position
// the thumb can reach, and where its arrows, trough and thumb lie in a strip of the window.
#pragma once

#include "platform/ui/device_context.h"
#include "platform/ui/geometry.h"

namespace vl::gui {

enum class ScrollBarPart { none, line_back, page_back, thumb, page_forward, line_forward };

struct ScrollBarState {
    bool vertical = false;
    int minimum = 0;
    int maximum = 0;
    int page = 0;
    int position = 0;

    // The largest position the thumb can reach: the range less all but one pixel of a page.
    int limit() const;
    // A bar whose range is empty scrolls nothing.
    bool scrolls() const { return maximum > minimum; }

    // The parts of a bar drawn in the strip (its arrows are squares of the strip's thickness).
    ScrollBarPart part_at(const ui::Rect& strip, ui::Point point) const;
    ui::Rect thumb_rect(const ui::Rect& strip) const;
    void paint(ui::DeviceContext& dc, const ui::Rect& strip) const;
};

}  // namespace vl::gui
