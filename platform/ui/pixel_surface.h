// A 32-bit frame buffer in memory: what every device context draws into, what tiles and skin
// pictures are made of, and what the headless tests write out as PNG.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/colour.h"
#include "platform/ui/geometry.h"

namespace vl::ui {

class PixelSurface {
public:
    PixelSurface() = default;
    // Sizes below 0 are taken as 0; the surface starts black.
    PixelSurface(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    Rect bounds() const { return {0, 0, width_, height_}; }
    // Bytes from one row to the next (what cairo is told).
    int stride_bytes() const { return width_ * int(sizeof(Pixel)); }

    Pixel* row(int y) { return pixels_.data() + size_t(y) * size_t(width_); }
    const Pixel* row(int y) const { return pixels_.data() + size_t(y) * size_t(width_); }
    Pixel* data() { return pixels_.data(); }
    const Pixel* data() const { return pixels_.data(); }

    // Colour at a point, black outside the surface.
    ColourRef colour_at(int x, int y) const;
    // Ignored outside the surface.
    void set_colour(int x, int y, ColourRef colour);
    void fill(ColourRef colour);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Pixel> pixels_;
};

}  // namespace vl::ui
