// Colour values as the panel stores them (0x00BBGGRR, red in the low byte) and their conversion
// to the frame buffer's pixels (0x00RRGGBB in a native 32-bit word, the layout cairo draws into).
#pragma once

#include <cstdint>

namespace vl::ui {

using ColourRef = uint32_t;
using Pixel = uint32_t;

constexpr ColourRef rgb(uint8_t r, uint8_t g, uint8_t b) {
    return ColourRef(r) | (ColourRef(g) << 8) | (ColourRef(b) << 16);
}
constexpr uint8_t red_of(ColourRef c) {
    return uint8_t(c & 0xFF);
}
constexpr uint8_t green_of(ColourRef c) {
    return uint8_t((c >> 8) & 0xFF);
}
constexpr uint8_t blue_of(ColourRef c) {
    return uint8_t((c >> 16) & 0xFF);
}

constexpr Pixel pixel_from_colour(ColourRef c) {
    return (Pixel(red_of(c)) << 16) | (Pixel(green_of(c)) << 8) | Pixel(blue_of(c));
}
constexpr ColourRef colour_from_pixel(Pixel p) {
    return rgb(uint8_t((p >> 16) & 0xFF), uint8_t((p >> 8) & 0xFF), uint8_t(p & 0xFF));
}

// Only the colour bits take part in raster operations; the spare top byte stays 0.
constexpr Pixel kPixelColourMask = 0x00FFFFFF;

}  // namespace vl::ui
