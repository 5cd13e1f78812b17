/*
 * Lays out, scrolls, hit-tests and paints a column of equal-height rows from a few stored values:
 * the items, the row height, the bounds, the top row and the highlight. Rectangles are worked out
 * anew from these on each call, so painting and hit testing agree without anything cached. Setters
 * that change the items, the font or the bounds end in set_top, which brings the scroll position
 * back into range.
 */
#include "gui/widgets/item_list_view.h"

#include <algorithm>

#include "gui/widgets/widget_look.h"

namespace vl::gui {

namespace look = widget_look;

void ItemListView::set_items(std::vector<std::string> items) {
    items_ = std::move(items);
    // A highlight past the new end moves to the last item; for an empty list count() - 1 is -1,
    // which already means no highlight.
    highlighted_ = std::min(highlighted_, count() - 1);
    set_top(top_);
}

void ItemListView::set_font(std::shared_ptr<ui::Font> font) {
    font_ = std::move(font);
    // The floor of 1 matters because visible_rows and hit_test divide by this height.
    item_height_ = font_ != nullptr ? std::max(1, font_->text_extent("M").height + 2) : 16;
    set_top(top_);
}

void ItemListView::set_bounds(const ui::Rect& bounds) {
    bounds_ = bounds;
    set_top(top_);
}

ui::Rect ItemListView::item_area() const {
    ui::Rect area{bounds_.left + kFrame, bounds_.top + kFrame, bounds_.right - kFrame,
                  bounds_.bottom - kFrame};
    if (scrolls())
        area.right = std::max(area.left, area.right - kScrollBarWidth);
    return area;
}

ui::Rect ItemListView::scroll_bar() const {
    return {bounds_.right - kFrame - kScrollBarWidth, bounds_.top + kFrame, bounds_.right - kFrame,
            bounds_.bottom - kFrame};
}

int ItemListView::arrow_length() const {
    // In a bar lower than 34 pixels the two arrows split the height: at 20 pixels each gets 10 and
    // no track is left.
    return std::min(kScrollBarWidth, scroll_bar().height() / 2);
}

ui::Rect ItemListView::thumb_rect() const {
    const ui::Rect bar = scroll_bar();
    const int track_top = bar.top + arrow_length();
    const int track = std::max(1, bar.bottom - arrow_length() - track_top);
    // The thumb's share of the track is the visible share of the items.
    const int length = std::min(track, std::max(8, track * visible_rows() / std::max(1, count())));
    // Example: a track of 100 pixels with 50 items, 10 of them visible, gives a thumb of 20 and a
    // range of 40. At top 20 the thumb sits 80 * 20 / 40 = 40 pixels down; at top 40 it ends
    // exactly at the track's end.
    const int range = std::max(1, count() - visible_rows());
    const int y = track_top + (track - length) * top_ / range;
    return {bar.left, y, bar.right, y + length};
}

int ItemListView::visible_rows() const {
    // A partly fitting row is not counted, but the result is at least 1 even for empty bounds, so
    // paging always moves.
    const int inner = bounds_.height() - 2 * kFrame;
    return std::max(1, inner / item_height_);
}

void ItemListView::set_top(int top) {
    top_ = std::clamp(top, 0, std::max(0, count() - visible_rows()));
}

void ItemListView::ensure_visible(int item) {
    if (item < 0 || item >= count())
        return;
    // With 8 rows and top 0, item 10 gives top 3 and lands on the last row; an item above the top
    // becomes the first row.
    if (item < top_)
        set_top(item);
    else if (item >= top_ + visible_rows())
        set_top(item - visible_rows() + 1);
}

void ItemListView::set_highlighted(int item) {
    highlighted_ = item >= 0 && item < count() ? item : -1;
}

ItemListView::Hit ItemListView::hit_test(ui::Point p) const {
    if (!bounds_.contains(p))
        return {};
    const ui::Rect area = item_area();
    // The frame pixels around the bar count as part of it, since only the left edge is compared
    // here.
    if (scrolls() && p.x >= area.right) {
        const ui::Rect bar = scroll_bar();
        const int arrow = arrow_length();
        if (p.y < bar.top + arrow)
            return {Hit::Kind::scroll_up};
        if (p.y >= bar.bottom - arrow)
            return {Hit::Kind::scroll_down};
        return {p.y < thumb_rect().top ? Hit::Kind::page_up : Hit::Kind::page_down};
    }
    if (!area.contains(p))
        return {};
    const int item = top_ + (p.y - area.top) / item_height_;
    // Pixels left over below the last whole row belong to no item, so a row that paint does not
    // draw cannot be hit.
    if (item >= count() || item >= top_ + visible_rows())
        return {};
    return {Hit::Kind::item, item};
}

void ItemListView::scroll_for(const Hit& hit) {
    switch (hit.kind) {
        case Hit::Kind::scroll_up:
            scroll_by(-1);
            break;
        case Hit::Kind::scroll_down:
            scroll_by(1);
            break;
        case Hit::Kind::page_up:
            scroll_by(-visible_rows());
            break;
        case Hit::Kind::page_down:
            scroll_by(visible_rows());
            break;
        default:
            break;
    }
}

void ItemListView::paint(ui::DeviceContext& dc) const {
    if (bounds_.empty())
        return;
    dc.fill_solid_rect(bounds_, look::window_background());
    look::draw_border(dc, bounds_);
    const ui::Rect area = item_area();
    // The saved state is restored before the scroll bar is drawn, so the font chosen here does not
    // stay selected in the caller's context.
    const int level = dc.save();
    if (font_ != nullptr)
        dc.select_font(font_);
    for (int row = 0; row < visible_rows() && top_ + row < count(); ++row) {
        const int item = top_ + row;
        const ui::Rect line{area.left, area.top + row * item_height_, area.right,
                            area.top + (row + 1) * item_height_};
        const bool hot = item == highlighted_;
        if (hot)
            dc.fill_solid_rect(line, look::selection_background());
        look::draw_text_line(dc, line, line.left + text_indent_, items_[size_t(item)],
                             hot ? look::selection_text() : look::window_text());
    }
    dc.restore(level);
    if (!scrolls())
        return;
    const ui::Rect bar = scroll_bar();
    const int arrow = arrow_length();
    dc.fill_solid_rect(bar, look::light_track());
    look::draw_arrow_button(dc, {bar.left, bar.top, bar.right, bar.top + arrow}, look::Arrow::up,
                            false);
    look::draw_arrow_button(dc, {bar.left, bar.bottom - arrow, bar.right, bar.bottom},
                            look::Arrow::down, false);
    const ui::Rect thumb = thumb_rect();
    dc.fill_solid_rect(thumb, look::face());
    look::draw_button_edge(dc, thumb, false);
}

}  // namespace vl::gui
