// Two-dimensional vectors of doubles and the distance tests a wire's hit test is made of. Each
// operation answers 0 (or a null vector) when it is given a null direction.
#pragma once

namespace vl::gui {

struct Vector2 {
    double x = 0;
    double y = 0;
};

double dot(Vector2 a, Vector2 b);
Vector2 difference(Vector2 a, Vector2 b);
double squared_length(Vector2 v);
double length(Vector2 v);

// v split along a direction d: the part along d and the part across it.
struct Projection {
    Vector2 along;
    Vector2 across;
};
Projection project(Vector2 v, Vector2 direction);

// Distance of a point from the infinite line through two points; 0 when they coincide.
double distance_from_line(Vector2 point, Vector2 line_from, Vector2 line_to);

// True when (px, py) lies within half the tolerance (at least 1 pixel) of the segment's line and
// inside the segment's box grown by that half.
bool segmentHitTest(int x1, int y1, int x2, int y2, int px, int py, int tolerance);

}  // namespace vl::gui
