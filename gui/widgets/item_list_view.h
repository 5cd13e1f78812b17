// A column of one-line items as drop-down lists and menus show them: fixed item height, one
// highlighted item, and, when more items exist than fit, a scroll position with a scroll bar on
// the right (arrow buttons and a thumb). It measures, hit-tests, scrolls and paints; the widget
// or menu around it decides what a click means. GUI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/device_context.h"

namespace vl::gui {

class ItemListView {
public:
    // Where a point of the list falls.
    struct Hit {
        enum class Kind {
            none,
            item,
            scroll_up,
            scroll_down,
            page_up,
            page_down
        } kind = Kind::none;
        int item = -1;
    };

    void set_items(std::vector<std::string> items);
    const std::vector<std::string>& items() const { return items_; }
    int count() const { return int(items_.size()); }
    void set_font(std::shared_ptr<ui::Font> font);
    // The item height follows from the font; 16 without one.
    int item_height() const { return item_height_; }

    // The list's area, frame included.
    void set_bounds(const ui::Rect& bounds);
    const ui::Rect& bounds() const { return bounds_; }
    int visible_rows() const;
    bool scrolls() const { return count() > visible_rows(); }
    int top() const { return top_; }
    // Kept so that the last page is full.
    void set_top(int top);
    void scroll_by(int rows) { set_top(top_ + rows); }
    // Scrolls the least that brings the item into view.
    void ensure_visible(int item);

    // Where each item's text starts, from the item area's left edge; a menu leaves room for
    // check marks there.
    void set_text_indent(int indent) { text_indent_ = indent; }
    int text_indent() const { return text_indent_; }

    int highlighted() const { return highlighted_; }
    void set_highlighted(int item);

    Hit hit_test(ui::Point point) const;
    // A press on the scroll bar: a row for an arrow, a page beside the thumb; nothing elsewhere.
    void scroll_for(const Hit& hit);
    void paint(ui::DeviceContext& dc) const;

    // Frame and inner margin on each side, scroll bar width.
    static constexpr int kFrame = 1;
    static constexpr int kScrollBarWidth = 17;

private:
    ui::Rect item_area() const;
    ui::Rect scroll_bar() const;
    int arrow_length() const;
    ui::Rect thumb_rect() const;

    std::vector<std::string> items_;
    std::shared_ptr<ui::Font> font_;
    int item_height_ = 16;
    ui::Rect bounds_;
    int top_ = 0;
    int highlighted_ = -1;
    int text_indent_ = 2;
};

}  // namespace vl::gui
