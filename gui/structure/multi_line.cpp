/*
 * Holds a list of points relative to the object's rectangle, and fits, strokes and hit-tests the
 * line through them. A figure is built with MoveTo, then LineTo, then FitToPoints, which moves
 * rectangle and points together; painting and hit testing read the points as they stand. Selection
 * changes only the stroke, not the points or the rectangle.
 */
#include "gui/structure/multi_line.h"

#include <algorithm>

#include "gui/structure/vector2.h"
#include "platform/ui/antialiased_drawing.h"

// Asked once during static initialisation; SetAntialiasing can override it for all lines at once.
bool MultiLine::antialiasing_ = vl::ui::antialiased_drawing_available();

namespace {

// Room for the stroke around the points: a line of width 2 is drawn 4 wide while selected and so
// reaches 2 to each side.
constexpr int kFitMarginPixels = 2;
constexpr int kHitSlackPixels = 2;

}  // namespace

MultiLine::MultiLine() {
    SetFlags(VF_OWNED, true);
}

MultiLine::~MultiLine() {
    Close();
}

// Discards the earlier figure, so an object holds one connected line at a time.
void MultiLine::MoveTo(int x, int y) {
    points_.clear();
    points_.push_back({x, y});
}

void MultiLine::LineTo(int x, int y) {
    points_.push_back({x, y});
}

// Calling it again changes nothing: the smallest coordinates are then 2, so the new box starts at
// 0. Without points the rectangle is left alone.
void MultiLine::FitToPoints() {
    if (points_.empty())
        return;
    Rect box{points_[0].x, points_[0].y, points_[0].x, points_[0].y};
    for (const Point& p : points_) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    box = {box.left - kFitMarginPixels, box.top - kFitMarginPixels, box.right + kFitMarginPixels,
           box.bottom + kFitMarginPixels};
    for (Point& p : points_)
        p = {p.x - box.left, p.y - box.top};
    // The box is still relative to the old rectangle, hence the offset. With rect_.left = 50 and
    // points from x = 30 to 80, the box starts at 28, the points become 2 to 52 and the rectangle
    // starts at 78; the first point stays at 80 in the parent.
    SetRect(box.offset(rect_.left, rect_.top));
}

void MultiLine::Open() {
    FitToPoints();
    CPaintObject::Open();
}

void MultiLine::Paint(DC& dc) {
    int w = width_;
    int alpha = kUnselectedAlpha;
    if (IsSelected()) {
        w = 2 * width_;
        alpha = 255;
    }
    if (points_.size() < 2)
        return;
    if (antialiasing_) {
        // One figure from the last point back to the first.
        std::vector<vl::ui::PointF> path;
        path.reserve(points_.size());
        for (auto it = points_.rbegin(); it != points_.rend(); ++it)
            path.push_back({float(it->x), float(it->y)});
        // Only this path uses alpha; the pen below has none, so there selection shows by width
        // alone.
        dc.stroke_antialiased(path, float(w), {uint8_t(alpha), colour_});
        return;
    }
    const vl::ui::Pen previous = dc.select_pen({vl::ui::PenStyle::solid, w, colour_});
    dc.move_to(points_.back().x, points_.back().y);
    // Starts one past the last point, which move_to has already taken.
    for (auto it = points_.rbegin() + 1; it != points_.rend(); ++it)
        dc.line_to(it->x, it->y);
    dc.select_pen(previous);
}

bool MultiLine::HitTest(Point point) {
    if (!CPaintObject::HitTest(point))
        return false;
    // Uses the plain width even while selected: a line of width 2 is hit with a tolerance of 4.
    const int tolerance = width_ + kHitSlackPixels;
    // Written as i + 1 < size because size() - 1 would wrap around for an empty list.
    for (size_t i = 0; i + 1 < points_.size(); ++i)
        if (vl::gui::segmentHitTest(points_[i].x, points_[i].y, points_[i + 1].x, points_[i + 1].y,
                                    point.x, point.y, tolerance))
            return true;
    return false;
}
