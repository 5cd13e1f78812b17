/*
 * Turns a scroll range, page and position into pixels, for painting a bar and for telling which
 * part of it a point hits. The same arithmetic serves both directions: the strip's shorter measure
 * in the usual case, its thickness, sets the arrow size, and the rest of its length is the track.
 * Hit testing and painting both take the thumb from thumb_rect, so the thumb that is clicked is
 * the one that is drawn. Nothing here changes the position.
 */
#include "gui/containers/scroll_bar_state.h"

#include <algorithm>

#include "platform/ui/system_colours.h"

namespace vl::gui {

namespace {

// Keeps the thumb large enough to grab when the range is long.
constexpr int kMinimumThumbPixels = 8;

int thickness(const ui::Rect& strip, bool vertical) {
    return vertical ? strip.width() : strip.height();
}

int extent(const ui::Rect& strip, bool vertical) {
    return vertical ? strip.height() : strip.width();
}

// A rectangle along the strip from `from` to `to` (measured from the strip's start).
ui::Rect along(const ui::Rect& strip, bool vertical, int from, int to) {
    if (vertical)
        return {strip.left, strip.top + from, strip.right, strip.top + to};
    return {strip.left + from, strip.top, strip.left + to, strip.bottom};
}

// The highlight strips stop one pixel short of the right and bottom edges, so the dark edges keep
// the top-right and bottom-left corner pixels.
void raised_box(ui::DeviceContext& dc, const ui::Rect& r) {
    dc.fill_solid_rect(r, ui::system_colour(ui::SystemColour::button_face));
    dc.fill_solid_rect({r.left, r.bottom - 1, r.right, r.bottom}, 0);
    dc.fill_solid_rect({r.right - 1, r.top, r.right, r.bottom}, 0);
    dc.fill_solid_rect({r.left, r.top, r.right - 1, r.top + 1},
                       ui::system_colour(ui::SystemColour::button_highlight));
    dc.fill_solid_rect({r.left, r.top, r.left + 1, r.bottom - 1},
                       ui::system_colour(ui::SystemColour::button_highlight));
}

// A small solid triangle pointing back (up or left) or forward (down or right).
void arrow(ui::DeviceContext& dc, const ui::Rect& box, bool vertical, bool forward) {
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    const ui::ColourRef ink = ui::system_colour(ui::SystemColour::button_text);
    // Pointing forward, i = 0 draws one pixel at depth 1 and i = 3 draws seven at depth -2;
    // pointing back, the rows run from -2 to 1.
    for (int i = 0; i < 4; ++i) {
        // The tip row first: one pixel, then wider rows away from where it points.
        const int depth = forward ? 1 - i : i - 2;
        if (vertical)
            dc.fill_solid_rect({cx - i, cy + depth, cx + i + 1, cy + depth + 1}, ink);
        else
            dc.fill_solid_rect({cx + depth, cy - i, cx + depth + 1, cy + i + 1}, ink);
    }
}

}  // namespace

// The last position that still shows a full page: 0 to 99 with a page of 10 gives 90. A page of 0
// counts as one item, and a page longer than the range gives the minimum.
int ScrollBarState::limit() const {
    return std::max(minimum, maximum - std::max(page - 1, 0));
}

// For a vertical strip 16 x 132 the track is 100. With range 0 to 99, page 10 and position 45, the
// thumb is 10 long, its offset is 90 * 45 / 90 = 45, and it covers 61 to 71 from the strip's
// start.
ui::Rect ScrollBarState::thumb_rect(const ui::Rect& strip) const {
    const int arrow_size = thickness(strip, vertical);
    const int track = extent(strip, vertical) - 2 * arrow_size;
    if (!scrolls() || track <= 0)
        return {};
    const int range = maximum - minimum + 1;
    // One item in 1000 on a track of 100 divides to 0 and is raised to the minimum; the outer min
    // keeps the thumb within a track shorter than that.
    const int thumb =
        std::min(track, std::max(kMinimumThumbPixels, track * std::max(page, 1) / range));
    const int travel = limit() - minimum;
    // The clamp draws an out-of-range position at the nearer end, and the test on travel avoids
    // dividing by zero.
    const int offset =
        travel > 0 ? (track - thumb) * (std::clamp(position, minimum, limit()) - minimum) / travel
                   : 0;
    return along(strip, vertical, arrow_size + offset, arrow_size + offset + thumb);
}

ScrollBarPart ScrollBarState::part_at(const ui::Rect& strip, ui::Point point) const {
    if (!strip.contains(point) || !scrolls())
        return ScrollBarPart::none;
    const int arrow_size = thickness(strip, vertical);
    const int at = vertical ? point.y - strip.top : point.x - strip.left;
    if (at < arrow_size)
        return ScrollBarPart::line_back;
    if (at >= extent(strip, vertical) - arrow_size)
        return ScrollBarPart::line_forward;
    // Reached only when there is a track: on a strip no longer than two arrows, one of the tests
    // above has already matched.
    const ui::Rect thumb = thumb_rect(strip);
    if (thumb.contains(point))
        return ScrollBarPart::thumb;
    const int thumb_start = vertical ? thumb.top - strip.top : thumb.left - strip.left;
    return at < thumb_start ? ScrollBarPart::page_back : ScrollBarPart::page_forward;
}

void ScrollBarState::paint(ui::DeviceContext& dc, const ui::Rect& strip) const {
    if (strip.empty())
        return;
    // The trough: the classic checker of face and highlight.
    const ui::ColourRef face = ui::system_colour(ui::SystemColour::scroll_bar);
    const ui::ColourRef light = ui::system_colour(ui::SystemColour::button_highlight);
    // The trough is set pixel by pixel, so the work is limited to the area being repainted.
    const ui::Rect clip = dc.clip_box().intersect(strip);
    for (int y = clip.top; y < clip.bottom; ++y)
        for (int x = clip.left; x < clip.right; ++x)
            dc.set_pixel(x, y, ((x + y) & 1) != 0 ? light : face);
    // On a strip shorter than two full arrows each gets half the length, so the boxes do not
    // overlap: 20 long and 16 thick gives 10 each.
    const int arrow_size = std::min(thickness(strip, vertical), extent(strip, vertical) / 2);
    const ui::Rect back = along(strip, vertical, 0, arrow_size);
    const ui::Rect forward =
        along(strip, vertical, extent(strip, vertical) - arrow_size, extent(strip, vertical));
    raised_box(dc, back);
    raised_box(dc, forward);
    arrow(dc, back, vertical, false);
    arrow(dc, forward, vertical, true);
    // Empty when the bar does not scroll or has no track; the trough and arrows are still drawn.
    const ui::Rect thumb = thumb_rect(strip);
    if (!thumb.empty())
        raised_box(dc, thumb);
}

}  // namespace vl::gui
