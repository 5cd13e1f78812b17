// Small helpers for pixel tests: a white surface, and the set of pixels that differ from a colour.
#pragma once

#include <set>
#include <utility>

#include "platform/ui/pixel_surface.h"

namespace ui_test {

using PixelSet = std::set<std::pair<int, int>>;

inline vl::ui::PixelSurface white_surface(int width, int height) {
    vl::ui::PixelSurface surface(width, height);
    surface.fill(0xFFFFFF);
    return surface;
}

// Every (x, y) whose colour is not the given one.
inline PixelSet pixels_not(const vl::ui::PixelSurface& surface, vl::ui::ColourRef colour) {
    PixelSet set;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            if (surface.colour_at(x, y) != colour)
                set.insert({x, y});
    return set;
}

inline PixelSet rect_pixels(int left, int top, int right, int bottom) {
    PixelSet set;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            set.insert({x, y});
    return set;
}

}  // namespace ui_test
