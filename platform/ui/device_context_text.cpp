// Text of the device context: FreeType's coverage blended with the text colour, placed by the
// platform's alignment rules, on an opaque or transparent background.
#include "platform/ui/device_context.h"

namespace vl::ui {

namespace {

// Weighted mean of two channel values, rounded to nearest by the 127: over 200, under 100 and
// coverage 128 give 38427 / 255 = 150. Coverage 255 yields exactly over, and the result cannot
// exceed 255.
uint8_t blend_channel(uint8_t over, uint8_t under, int coverage) {
    return uint8_t((over * coverage + under * (255 - coverage) + 127) / 255);
}

}  // namespace

Size DeviceContext::text_extent(std::string_view text) const {
    if (!state_.font)
        return {};
    return state_.font->text_extent(text);
}

TextMetrics DeviceContext::text_metrics() const {
    return state_.font ? state_.font->metrics() : TextMetrics{};
}

void DeviceContext::text_out(int x, int y, std::string_view text) {
    if (!state_.font)
        return;
    Font& font = *state_.font;
    const Size extent = font.text_extent(text);
    const TextMetrics& metrics = font.metrics();
    int left = x;
    // The masked field is compared whole because the values share bits: centre (6) contains right
    // (2), and baseline (24) contains bottom (8).
    switch (state_.text_align & text_align::horizontal_mask) {
        case text_align::centre:
            left = x - extent.width / 2;
            break;
        case text_align::right:
            left = x - extent.width;
            break;
        default:
            break;
    }
    // By default y is the top of the cell. With ascent 12, descent 3 and y = 20 the baseline is
    // 32; bottom alignment puts it at 17, so the cell ends at 20.
    int baseline = y + metrics.ascent;
    switch (state_.text_align & text_align::vertical_mask) {
        case text_align::bottom:
            baseline = y - metrics.descent;
            break;
        case text_align::baseline:
            baseline = y;
            break;
        default:
            break;
    }
    // The background must go down first, since the glyphs blend with what is already there. This
    // rectangle stays logical; the origin is added by hand only for the glyph pixels below.
    if (state_.background_mode == BackgroundMode::opaque) {
        fill_solid_rect(
            {left, baseline - metrics.ascent, left + extent.width, baseline + metrics.descent},
            state_.background_colour);
    }
    const ColourRef ink = state_.text_colour;
    int pen_x = left + state_.origin.x;
    const int device_baseline = baseline + state_.origin.y;
    for (char c : text) {
        const Glyph& glyph = font.glyph(static_cast<unsigned char>(c));
        const int gx = pen_x + glyph.left;
        const int gy = device_baseline - glyph.top;
        // Clipping moves only the loop bounds; coverage is still indexed from the unclipped gx and
        // gy, so a glyph cut at the left starts partway into its rows.
        const Rect area = Rect{gx, gy, gx + glyph.width, gy + glyph.rows}.intersect(state_.clip);
        for (int py = area.top; py < area.bottom; ++py) {
            Pixel* row = surface_.row(py);
            for (int px = area.left; px < area.right; ++px) {
                const int coverage =
                    glyph.coverage[size_t(py - gy) * size_t(glyph.width) + size_t(px - gx)];
                if (coverage == 0)
                    continue;
                const ColourRef under = colour_from_pixel(row[px]);
                row[px] =
                    pixel_from_colour(rgb(blend_channel(red_of(ink), red_of(under), coverage),
                                          blend_channel(green_of(ink), green_of(under), coverage),
                                          blend_channel(blue_of(ink), blue_of(under), coverage)));
            }
        }
        // These are the advances text_extent sums, which keeps the drawn run in step with the
        // alignment and the background box.
        pen_x += glyph.advance;
    }
}

}  // namespace vl::ui
