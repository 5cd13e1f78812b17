/*
 * Decides whether a pixel is close enough to a wire segment: an integer box check comes first, and
 * only points that pass it are projected onto the segment's line and measured.
 */
#include "gui/structure/vector2.h"

#include <algorithm>
#include <cmath>

namespace vl::gui {

double dot(Vector2 a, Vector2 b) {
    return a.x * b.x + a.y * b.y;
}

Vector2 difference(Vector2 a, Vector2 b) {
    return {a.x - b.x, a.y - b.y};
}

double squared_length(Vector2 v) {
    return dot(v, v);
}

double length(Vector2 v) {
    return std::sqrt(squared_length(v));
}

Projection project(Vector2 v, Vector2 direction) {
    const double d2 = squared_length(direction);
    // Dividing by a zero squared length would give NaN. With both parts null, a one-point segment
    // measures 0, so the box check alone decides its hit.
    if (d2 == 0)
        return {};
    const double c = dot(v, direction) / d2;
    const Vector2 along{c * direction.x, c * direction.y};
    return {along, difference(v, along)};
}

double distance_from_line(Vector2 point, Vector2 line_from, Vector2 line_to) {
    return length(project(difference(point, line_from), difference(line_to, line_from)).across);
}

bool segmentHitTest(int x1, int y1, int x2, int y2, int px, int py, int tolerance) {
    // Tolerance 7 gives 3; 0 still gives 1.
    const int h = std::max(1, tolerance / 2);
    if (px < std::min(x1, x2) - h || px > std::max(x1, x2) + h)
        return false;
    if (py < std::min(y1, y2) - h || py > std::max(y1, y2) + h)
        return false;
    return distance_from_line({double(px), double(py)}, {double(x1), double(y1)},
                              {double(x2), double(y2)}) <= h;
}

}  // namespace vl::gui
