// How the window widgets draw the platform's looks with our own device context: raised and
// sunken edges, the thin border, the small arrow glyphs, text centred in a box and the focus
// frame. Colours come from the fixed system colour table, so a widget looks the same everywhere.
#pragma once

#include <string_view>

#include "platform/ui/device_context.h"

namespace vl::gui::widget_look {

enum class Arrow { up, down, left, right };

ui::ColourRef face();
ui::ColourRef shadow();
ui::ColourRef highlight();
ui::ColourRef dark_shadow();
ui::ColourRef window_background();
ui::ColourRef window_text();
ui::ColourRef selection_background();
ui::ColourRef selection_text();
ui::ColourRef grey_text();
// The track behind a scroll bar's thumb.
ui::ColourRef light_track();

// A push button's 2-pixel edge: light top-left, dark bottom-right; pushed reverses it.
void draw_button_edge(ui::DeviceContext& dc, const ui::Rect& rect, bool pushed);
// The 1-pixel black frame of a bordered window.
void draw_border(ui::DeviceContext& dc, const ui::Rect& rect);
// A filled arrow head, centred in the rectangle, about a third of its smaller side.
void draw_arrow(ui::DeviceContext& dc, const ui::Rect& rect, Arrow arrow, ui::ColourRef colour);
// The mark of a checked menu item, 7 pixels square, centred in the rectangle.
void draw_check_mark(ui::DeviceContext& dc, const ui::Rect& rect, ui::ColourRef colour);
// The face filled and edged, as a scroll or spin button shows it.
void draw_arrow_button(ui::DeviceContext& dc, const ui::Rect& rect, Arrow arrow, bool pushed);
// One line of text in the font, centred both ways, with a transparent background.
void draw_centred_text(ui::DeviceContext& dc, const ui::Rect& rect, std::string_view text,
                       ui::ColourRef colour);
// One line of text from (x, top), vertically centred in the rectangle's height, clipped to it.
void draw_text_line(ui::DeviceContext& dc, const ui::Rect& rect, int x, std::string_view text,
                    ui::ColourRef colour);

}  // namespace vl::gui::widget_look
