// Pens, brushes and the 8 x 8 one-bit patterns the device context draws with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/ui/colour.h"

namespace vl::ui {

enum class PenStyle { solid, null };

// Width 1 (or less) draws the platform's 1-pixel lines; wider pens have round ends and joins.
struct Pen {
    PenStyle style = PenStyle::solid;
    int width = 1;
    ColourRef colour = 0;
};

// An 8 x 8 one-bit picture; the top bit of a row is its leftmost pixel, as in a monochrome bitmap.
struct MonoPattern8 {
    std::array<uint8_t, 8> rows{};
    bool bit(int x, int y) const { return (rows[std::size_t(y & 7)] >> (7 - (x & 7))) & 1; }
};

// The platform's hatch styles, numbered as the platform numbers them.
enum class HatchStyle : int {
    horizontal = 0,
    vertical = 1,
    forward_diagonal = 2,
    backward_diagonal = 3,
    cross = 4,
    diagonal_cross = 5,
};

enum class BrushStyle { solid, hatch, null };

struct Brush {
    BrushStyle style = BrushStyle::solid;
    ColourRef colour = 0xFFFFFF;
    HatchStyle hatch = HatchStyle::horizontal;

    static Brush solid(ColourRef colour) { return {BrushStyle::solid, colour}; }
    static Brush hatched(HatchStyle hatch, ColourRef colour) {
        return {BrushStyle::hatch, colour, hatch};
    }
    static Brush hollow() { return {BrushStyle::null}; }
};

// Whether a hatch line passes through a device pixel: hatches line up with the device's origin,
// so neighbouring fills join seamlessly.
bool hatch_covers(HatchStyle hatch, int device_x, int device_y);

// How pens combine with what is already drawn.
enum class LineMode { copy_pen, invert, xor_pen };

enum class BackgroundMode { transparent = 1, opaque = 2 };

// Ways of putting one surface onto another, as the platform's raster operations name them.
enum class BlitOp { copy, and_source, or_source, xor_source };

// Text alignment flags, the platform's values: horizontal and vertical parts are or-ed.
namespace text_align {
constexpr int left = 0;
constexpr int right = 2;
constexpr int centre = 6;
constexpr int top = 0;
constexpr int bottom = 8;
constexpr int baseline = 24;
constexpr int horizontal_mask = 6;
constexpr int vertical_mask = 24;
}  // namespace text_align

}  // namespace vl::ui
