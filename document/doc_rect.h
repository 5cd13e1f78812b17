// Rectangles and points of document objects, in the coordinates of their view, and their
// archive forms: a rectangle is its 16 bytes (left, top, right, bottom), a point its 8 (x, y).
#pragma once

#include <cstdint>

namespace vl {
class Archive;
}

struct DocRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool operator==(const DocRect&) const = default;
};

struct DocPoint {
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const DocPoint&) const = default;
};

// Reads or writes by the archive's direction.
void archive_rect(vl::Archive& ar, DocRect& rect);
void archive_point(vl::Archive& ar, DocPoint& point);
