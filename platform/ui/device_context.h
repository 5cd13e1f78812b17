// A device context of our own over a 32-bit pixel surface: origin stack, clip rectangle, pens,
// brushes, the raster operations the panel defines to the pixel (XOR, patterns, focus frames),
// blits, text through FreeType and antialiased strokes through cairo on the same pixels.
// Coordinates are logical: the viewport origin maps logical (0, 0) to a device pixel.
// GUI thread only.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/ui/colour.h"
#include "platform/ui/drawing_tools.h"
#include "platform/ui/font.h"
#include "platform/ui/geometry.h"
#include "platform/ui/pixel_surface.h"

namespace vl::ui {

struct PointF {
    float x = 0;
    float y = 0;
};

// A colour with its opacity (255 opaque), as antialiased pens take it.
struct ArgbColour {
    uint8_t alpha = 255;
    ColourRef colour = 0;
};

class DeviceContext {
public:
    explicit DeviceContext(PixelSurface& surface);

    PixelSurface& surface() { return surface_; }

    // --- origin and clipping
    Point viewport_origin() const { return state_.origin; }
    // Returns the previous origin.
    Point set_viewport_origin(Point origin);
    Point offset_viewport_origin(int dx, int dy);
    // Pushes the whole drawing state; restore pops back to the state saved at that level.
    int save();
    void restore(int level);
    void restore() { restore(int(saved_.size())); }

    // The clip rectangle in logical coordinates.
    Rect clip_box() const;
    bool rect_visible(const Rect& logical) const;
    // Back to the whole surface.
    void reset_clip();
    void intersect_clip_rect(const Rect& logical);

    // --- drawing state
    Pen select_pen(const Pen& pen);
    Brush select_brush(const Brush& brush);
    const Pen& pen() const { return state_.pen; }
    const Brush& brush() const { return state_.brush; }
    LineMode set_line_mode(LineMode mode);
    ColourRef set_text_colour(ColourRef colour);
    ColourRef set_background_colour(ColourRef colour);
    BackgroundMode set_background_mode(BackgroundMode mode);
    int set_text_align(int flags);
    ColourRef text_colour() const { return state_.text_colour; }
    ColourRef background_colour() const { return state_.background_colour; }
    BackgroundMode background_mode() const { return state_.background_mode; }
    int text_align() const { return state_.text_align; }
    std::shared_ptr<Font> select_font(std::shared_ptr<Font> font);
    const std::shared_ptr<Font>& font() const { return state_.font; }

    // --- pixels and fills
    ColourRef pixel(int x, int y) const;
    void set_pixel(int x, int y, ColourRef colour);
    // Fills the rectangle with a brush; the line mode does not apply.
    void fill_rect(const Rect& rect, const Brush& brush);
    void fill_solid_rect(const Rect& rect, ColourRef colour);
    // Inverts every pixel of the rectangle.
    void invert_rect(const Rect& rect);

    // --- lines and shapes (current pen, current line mode)
    Point move_to(int x, int y);
    // Draws from the current position up to, not including, the end point, which becomes the
    // current position.
    void line_to(int x, int y);
    Point current_position() const { return state_.position; }
    // Segments through the points; the last point is left out, the current position unchanged.
    void polyline(std::span<const Point> points);
    // Filled with the current brush, outlined with the current pen, closed.
    void polygon(std::span<const Point> points);
    // Outline on the rectangle's inner edge (right and bottom exclusive), inside filled with the
    // current brush; a hollow brush leaves the inside alone.
    void rectangle(const Rect& rect);

    // --- the platform's glyphs and raster operations
    // The dotted focus frame: every other pixel of a 1-pixel frame inverted, so that drawing it
    // twice removes it.
    void draw_focus_rect(const Rect& rect);
    // The drag rectangle: a frame of the given thickness inverted through a half-tone pattern.
    void draw_drag_rect(const Rect& rect, int thickness);
    // A one-bit pattern, its 0 bits in the text colour and its 1 bits in the background colour,
    // combined by exclusive-or with the rectangle (at most 8 x 8 pixels are taken from it).
    void xor_pattern(const Rect& rect, const MonoPattern8& pattern);
    // The scroll bar's size grip drawn into the rectangle.
    void draw_size_grip(const Rect& rect);

    // --- blits: the source rectangle is clipped to the source surface
    void blit(const Rect& destination, const PixelSurface& source, Point source_origin,
              BlitOp op = BlitOp::copy);
    // Copies every pixel except those of the key colour.
    void blit_colour_keyed(const Rect& destination, const PixelSurface& source, Point source_origin,
                           ColourRef key);

    // --- text (current font, text colour, background mode and colour, alignment)
    Size text_extent(std::string_view text) const;
    TextMetrics text_metrics() const;
    void text_out(int x, int y, std::string_view text);

    // --- antialiased drawing: one open path of segments through the points, float width,
    // round joins, flat ends, blended by the colour's alpha.
    void stroke_antialiased(std::span<const PointF> points, float width, ArgbColour colour);

private:
    struct State {
        Point origin;
        Rect clip;
        Pen pen;
        Brush brush = Brush::solid(0xFFFFFF);
        LineMode line_mode = LineMode::copy_pen;
        ColourRef text_colour = 0;
        ColourRef background_colour = 0xFFFFFF;
        BackgroundMode background_mode = BackgroundMode::opaque;
        int text_align = 0;
        std::shared_ptr<Font> font;
        Point position;
    };

    // Device-coordinate writers, clipped.
    void plot_pen(int x, int y);
    void plot_mode(int x, int y, ColourRef colour, LineMode mode);
    void invert_device(int x, int y);
    void fill_device_rect(const Rect& device, const Brush& brush, LineMode mode);
    void thin_segment(Point from, Point to);
    void wide_segment(Point from, Point to);
    void pen_segment(Point from, Point to);
    void halftone_invert_frame(const Rect& device, int thickness);
    Rect to_device(const Rect& logical) const {
        return logical.offset(state_.origin.x, state_.origin.y);
    }

    PixelSurface& surface_;
    State state_;
    std::vector<State> saved_;
};

}  // namespace vl::ui
