/*
 * Supplies the colours and small drawing routines that the widgets share. Colours are asked for by
 * role at each call and not stored here. Edges, borders, arrows and ticks are built from one-pixel
 * filled rectangles through hline and vline, so they need no pen, while text goes through
 * draw_text_line, which puts the device context back as it was.
 */
#include "gui/widgets/widget_look.h"

#include <algorithm>

#include "platform/ui/system_colours.h"

namespace vl::gui::widget_look {

using ui::SystemColour;

ui::ColourRef face() {
    return ui::system_colour(SystemColour::button_face);
}
ui::ColourRef shadow() {
    return ui::system_colour(SystemColour::button_shadow);
}
ui::ColourRef highlight() {
    return ui::system_colour(SystemColour::button_highlight);
}
ui::ColourRef dark_shadow() {
    return ui::system_colour(SystemColour::dark_shadow_3d);
}
ui::ColourRef window_background() {
    return ui::system_colour(SystemColour::window);
}
ui::ColourRef window_text() {
    return ui::system_colour(SystemColour::window_text);
}
// Not to be confused with highlight(), which is the light edge of a button; this is the fill
// behind selected text.
ui::ColourRef selection_background() {
    return ui::system_colour(SystemColour::highlight);
}
ui::ColourRef selection_text() {
    return ui::system_colour(SystemColour::highlight_text);
}
ui::ColourRef grey_text() {
    return ui::system_colour(SystemColour::gray_text);
}

ui::ColourRef light_track() {
    return ui::system_colour(SystemColour::scroll_bar);
}

namespace {

// The right end is exclusive, as is the bottom in vline, so equal ends draw nothing.
void hline(ui::DeviceContext& dc, int left, int right, int y, ui::ColourRef colour) {
    dc.fill_solid_rect({left, y, right, y + 1}, colour);
}

void vline(ui::DeviceContext& dc, int x, int top, int bottom, ui::ColourRef colour) {
    dc.fill_solid_rect({x, top, x + 1, bottom}, colour);
}

}  // namespace

// Draws just the edge, so the caller fills the inside. The light lines stop one pixel short and
// leave the top right and bottom left corners to the dark ones. Pushed swaps the outer colours and
// moves the inner shadow from the bottom and right to the top and left.
void draw_button_edge(ui::DeviceContext& dc, const ui::Rect& r, bool pushed) {
    if (r.width() < 2 || r.height() < 2)
        return;
    const ui::ColourRef outer_light = pushed ? dark_shadow() : highlight();
    const ui::ColourRef outer_dark = pushed ? highlight() : dark_shadow();
    const ui::ColourRef inner_dark = shadow();
    hline(dc, r.left, r.right - 1, r.top, outer_light);
    vline(dc, r.left, r.top, r.bottom - 1, outer_light);
    hline(dc, r.left, r.right, r.bottom - 1, outer_dark);
    vline(dc, r.right - 1, r.top, r.bottom, outer_dark);
    if (pushed) {
        hline(dc, r.left + 1, r.right - 2, r.top + 1, inner_dark);
        vline(dc, r.left + 1, r.top + 1, r.bottom - 2, inner_dark);
    } else {
        hline(dc, r.left + 1, r.right - 1, r.bottom - 2, inner_dark);
        vline(dc, r.right - 2, r.top + 1, r.bottom - 1, inner_dark);
    }
}

void draw_border(ui::DeviceContext& dc, const ui::Rect& r) {
    if (r.empty())
        return;
    const ui::ColourRef black = 0;
    // The far lines sit at right - 1 and bottom - 1 because those sides are exclusive, which keeps
    // the border inside r.
    hline(dc, r.left, r.right, r.top, black);
    hline(dc, r.left, r.right, r.bottom - 1, black);
    vline(dc, r.left, r.top, r.bottom, black);
    vline(dc, r.right - 1, r.top, r.bottom, black);
}

void draw_arrow(ui::DeviceContext& dc, const ui::Rect& r, Arrow arrow, ui::ColourRef colour) {
    // The head is a third of the shorter side deep, but at least 2. In an 18 by 10 rectangle size
    // is 3, so an up arrow has rows 1, 3 and 5 pixels wide at y 4, 5 and 6, counted from the top
    // of r.
    const int size = std::max(2, std::min(r.width(), r.height()) / 3);
    const int cx = r.left + r.width() / 2;
    const int cy = r.top + r.height() / 2;
    // Rows (or columns) of the head, widest at the base.
    for (int i = 0; i < size; ++i) {
        switch (arrow) {
            case Arrow::down:
                hline(dc, cx - (size - 1) + i, cx + size - i, cy - size / 2 + i, colour);
                break;
            case Arrow::up:
                hline(dc, cx - i, cx + i + 1, cy - size / 2 + i, colour);
                break;
            case Arrow::right:
                vline(dc, cx - size / 2 + i, cy - (size - 1) + i, cy + size - i, colour);
                break;
            case Arrow::left:
                vline(dc, cx - size / 2 + i, cy - i, cy + i + 1, colour);
                break;
        }
    }
}

void draw_check_mark(ui::DeviceContext& dc, const ui::Rect& r, ui::ColourRef colour) {
    // A 7 by 7 tick, three pixels thick: down to the right over three columns, then up over four.
    const int left = r.left + (r.width() - 7) / 2;
    const int top = r.top + (r.height() - 7) / 2;
    for (int column = 0; column < 7; ++column) {
        // The lowest pixel runs 4, 5, 6 and then 5, 4, 3, 2 below top, so with three pixels per
        // column the mark fills rows 0 to 6. Nothing clips here, so r must be at least 7 by 7 to
        // contain it.
        const int lowest = column < 3 ? top + 4 + column : top + 6 - (column - 2);
        vline(dc, left + column, lowest - 2, lowest + 1, colour);
    }
}

void draw_arrow_button(ui::DeviceContext& dc, const ui::Rect& r, Arrow arrow, bool pushed) {
    dc.fill_solid_rect(r, face());
    draw_button_edge(dc, r, pushed);
    // The arrow moves one pixel right and down with the press; the rectangle keeps its size, so
    // the arrow does too.
    const ui::Rect glyph = pushed ? r.offset(1, 1) : r;
    draw_arrow(dc, glyph, arrow, 0);
}

void draw_centred_text(ui::DeviceContext& dc, const ui::Rect& r, std::string_view text,
                       ui::ColourRef colour) {
    // Measured in the font already selected in dc. Text wider than r starts left of it and loses
    // both ends to the clipping: 50 pixels in 40 start at -5.
    const ui::Size extent = dc.text_extent(text);
    draw_text_line(dc, r, r.left + (r.width() - extent.width) / 2, text, colour);
}

void draw_text_line(ui::DeviceContext& dc, const ui::Rect& r, int x, std::string_view text,
                    ui::ColourRef colour) {
    // The clip, colours and alignment set below last until the restore, so the caller's settings
    // survive.
    const int level = dc.save();
    dc.intersect_clip_rect(r);
    dc.set_text_colour(colour);
    dc.set_background_mode(ui::BackgroundMode::transparent);
    // With top left alignment the point given to text_out is the corner of the text, which the
    // centring relies on: a height of 14 in a 20 pixel row starts 3 pixels down.
    dc.set_text_align(ui::text_align::left | ui::text_align::top);
    const int height = dc.text_metrics().height;
    dc.text_out(x, r.top + (r.height() - height) / 2, text);
    dc.restore(level);
}

}  // namespace vl::gui::widget_look
