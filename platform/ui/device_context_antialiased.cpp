// Antialiased strokes: cairo draws straight into the device context's pixels, under its clip and
// origin, so antialiased and exact drawing mix on one surface.
#include <cairo.h>

#include "platform/ui/device_context.h"

namespace vl::ui {

void DeviceContext::stroke_antialiased(std::span<const PointF> points, float width,
                                       ArgbColour colour) {
    // Written as a negated comparison so that a NaN width is turned away too, which a test for
    // width <= 0 would let through.
    if (points.size() < 2 || !(width > 0) || state_.clip.empty())
        return;
    cairo_surface_t* target = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(surface_.data()), CAIRO_FORMAT_RGB24, surface_.width(),
        surface_.height(), surface_.stride_bytes());
    cairo_t* cr = cairo_create(target);
    // The clip is set before the translation because it is already in device coordinates;
    // translated, it would shift by the origin a second time.
    cairo_rectangle(cr, state_.clip.left, state_.clip.top, state_.clip.width(),
                    state_.clip.height());
    cairo_clip(cr);
    cairo_translate(cr, state_.origin.x, state_.origin.y);
    cairo_set_source_rgba(cr, red_of(colour.colour) / 255.0, green_of(colour.colour) / 255.0,
                          blue_of(colour.colour) / 255.0, colour.alpha / 255.0);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    // Whole coordinates lie on pixel edges: a vertical stroke of width 1 at x = 10 half covers
    // columns 9 and 10, while x = 10.5 fills column 10.
    cairo_move_to(cr, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        cairo_line_to(cr, points[i].x, points[i].y);
    cairo_stroke(cr);
    cairo_destroy(cr);
    // The cairo surface only borrows the pixels, so drawing is flushed into them before it goes
    // and they outlive it.
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
}

}  // namespace vl::ui
