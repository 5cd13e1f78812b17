/*
 * Maps a normalised value to a drawn position and paints a picture at that position. Both
 * functions switch on the same picture type, which decides whether the position is a source y or a
 * number of lit rows, so a position must be used with the geometry it was computed from.
 */
#include "gui/containers/addin_frames.h"

#include <algorithm>
#include <cmath>

namespace vl::gui {

int addin_position(const AnimGeometry& geometry, float value) {
    switch (PictureType(geometry.type)) {
        case PictureType::knob: {
            // Adding 0.5 before floor rounds to the nearest frame: last_frame 30 at 0.45 gives
            // floor(14.0) = 14.
            const int index = int(std::floor(float(geometry.last_frame) * value + 0.5f));
            return index * geometry.frame_height;
        }
        case PictureType::bar_graph:
            return int(float(geometry.segment_count + 1) * value * float(geometry.second_range) +
                       float(geometry.first_range) - 1.0f + 0.5f);
        default:
            return 0;
    }
}

void draw_addin_frame(ui::DeviceContext& dc, const CAnimBitmap& picture, int position,
                      std::optional<ui::ColourRef> tint) {
    const AnimGeometry& g = picture.geometry;
    const SkinPicture& pixels = picture.picture();
    auto draw = [&](int x, int y, int w, int h, int sx, int sy) {
        if (w <= 0 || h <= 0)
            return;
        if (tint)
            pixels.DrawTinted(dc, x, y, w, h, sx, sy, *tint);
        else
            pixels.Draw(dc, x, y, w, h, sx, sy);
    };
    switch (PictureType(g.type)) {
        case PictureType::knob:
            draw(0, 0, g.frame_width, g.frame_height, 0, position);
            break;
        case PictureType::bar_graph: {
            // The bottom rows of frame 0 are lit, the rows above come from frame 1.
            const int lit = std::clamp(position, 0, g.frame_height);
            const int h = g.frame_height;
            // With h = 40 and lit = 10, rows 30 to 39 come from source row 30, and rows 0 to 29
            // from source row 40, the top of frame 1.
            draw(0, h - lit, g.frame_width, lit, 0, h - lit);
            draw(0, 0, g.frame_width, h - lit, 0, h);
            break;
        }
        default:
            break;
    }
}

}  // namespace vl::gui
