/*
 * Pixels are kept row by row in one block and converted between colour and pixel form on access;
 * the single-pixel calls check the bounds first.
 */
#include "platform/ui/pixel_surface.h"

#include <algorithm>

namespace vl::ui {

// Each side is widened to size_t before multiplying, so 65536 x 65536 cannot overflow an int.
PixelSurface::PixelSurface(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(size_t(width_) * size_t(height_), 0) {}

ColourRef PixelSurface::colour_at(int x, int y) const {
    if (!bounds().contains({x, y}))
        return 0;
    return colour_from_pixel(row(y)[x]);
}

void PixelSurface::set_colour(int x, int y, ColourRef colour) {
    if (bounds().contains({x, y}))
        row(y)[x] = pixel_from_colour(colour);
}

void PixelSurface::fill(ColourRef colour) {
    std::fill(pixels_.begin(), pixels_.end(), pixel_from_colour(colour));
}

}  // namespace vl::ui
