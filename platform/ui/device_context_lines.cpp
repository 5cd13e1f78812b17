// Lines and shapes of the device context: 1-pixel lines step from pixel to pixel and leave out
// their end point, so that polylines never touch a pixel twice; wide pens cover every pixel whose
// centre lies within half the width of the segment (round ends and joins).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/ui/device_context.h"

namespace vl::ui {

void DeviceContext::thin_segment(Point from, Point to) {
    // Steps along the major axis; the minor axis moves only once the ideal line is past the
    // half-way mark, so a tie stays on the side of the start point.
    const int dx = std::abs(to.x - from.x);
    const int dy = std::abs(to.y - from.y);
    const int sx = from.x < to.x ? 1 : -1;
    const int sy = from.y < to.y ? 1 : -1;
    int x = from.x;
    int y = from.y;
    int error = 0;
    if (dx >= dy) {
        for (int i = 0; i < dx; ++i) {
            plot_pen(x, y);
            x += sx;
            error += 2 * dy;
            if (error > dx) {
                y += sy;
                error -= 2 * dx;
            }
        }
    } else {
        for (int i = 0; i < dy; ++i) {
            plot_pen(x, y);
            y += sy;
            error += 2 * dx;
            if (error > dy) {
                x += sx;
                error -= 2 * dy;
            }
        }
    }
}

void DeviceContext::wide_segment(Point from, Point to) {
    const double radius = state_.pen.width / 2.0;
    const double ax = from.x + 0.5;
    const double ay = from.y + 0.5;
    const double bx = to.x + 0.5;
    const double by = to.y + 0.5;
    const double vx = bx - ax;
    const double vy = by - ay;
    const double length_squared = vx * vx + vy * vy;
    const int reach = int(std::ceil(radius)) + 1;
    const int left = std::min(from.x, to.x) - reach;
    const int right = std::max(from.x, to.x) + reach;
    const int top = std::min(from.y, to.y) - reach;
    const int bottom = std::max(from.y, to.y) + reach;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const double px = x + 0.5 - ax;
            const double py = y + 0.5 - ay;
            double t = length_squared > 0 ? (px * vx + py * vy) / length_squared : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double ex = px - t * vx;
            const double ey = py - t * vy;
            if (ex * ex + ey * ey <= radius * radius)
                plot_pen(x, y);
        }
    }
}

void DeviceContext::pen_segment(Point from, Point to) {
    if (state_.pen.style == PenStyle::null)
        return;
    const Point a{from.x + state_.origin.x, from.y + state_.origin.y};
    const Point b{to.x + state_.origin.x, to.y + state_.origin.y};
    if (state_.pen.width <= 1)
        thin_segment(a, b);
    else
        wide_segment(a, b);
}

Point DeviceContext::move_to(int x, int y) {
    return std::exchange(state_.position, Point{x, y});
}

void DeviceContext::line_to(int x, int y) {
    pen_segment(state_.position, {x, y});
    state_.position = {x, y};
}

void DeviceContext::polyline(std::span<const Point> points) {
    for (size_t i = 1; i < points.size(); ++i)
        pen_segment(points[i - 1], points[i]);
}

void DeviceContext::polygon(std::span<const Point> points) {
    if (points.size() < 2)
        return;
    // Inside is where a pixel's centre is, by the even-odd rule.
    if (state_.brush.style != BrushStyle::null && points.size() >= 3) {
        int top = points[0].y;
        int bottom = points[0].y;
        for (const Point& p : points) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        std::vector<double> crossings;
        for (int y = top; y < bottom; ++y) {
            const double cy = y + 0.5;
            crossings.clear();
            for (size_t i = 0; i < points.size(); ++i) {
                const Point& a = points[i];
                const Point& b = points[(i + 1) % points.size()];
                if ((a.y <= cy) == (b.y <= cy))
                    continue;
                crossings.push_back(a.x + (cy - a.y) * (b.x - a.x) / double(b.y - a.y));
            }
            std::sort(crossings.begin(), crossings.end());
            for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
                const int first = int(std::ceil(crossings[i] - 0.5));
                const int last = int(std::ceil(crossings[i + 1] - 0.5));
                const Rect span{first, y, last, y + 1};
                fill_device_rect(to_device(span), state_.brush, state_.line_mode);
            }
        }
    }
    for (size_t i = 0; i < points.size(); ++i)
        pen_segment(points[i], points[(i + 1) % points.size()]);
}

void DeviceContext::rectangle(const Rect& rect) {
    if (rect.empty())
        return;
    if (state_.pen.style == PenStyle::null) {
        // Without a pen the platform leaves out the right column and the bottom row as well.
        const Rect inside{rect.left, rect.top, rect.right - 1, rect.bottom - 1};
        fill_device_rect(to_device(inside), state_.brush, state_.line_mode);
        return;
    }
    const int t = std::max(1, state_.pen.width);
    const Rect inside{rect.left + t, rect.top + t, rect.right - t, rect.bottom - t};
    if (!inside.empty())
        fill_device_rect(to_device(inside), state_.brush, state_.line_mode);
    // The frame lies on the rectangle's inner edge, each pixel written once.
    const Brush frame = Brush::solid(state_.pen.colour);
    const Rect bands[] = {
        {rect.left, rect.top, rect.right, std::min(rect.top + t, rect.bottom)},
        {rect.left, std::max(rect.bottom - t, rect.top + t), rect.right, rect.bottom},
        {rect.left, rect.top + t, std::min(rect.left + t, rect.right), rect.bottom - t},
        {std::max(rect.right - t, rect.left + t), rect.top + t, rect.right, rect.bottom - t},
    };
    for (const Rect& band : bands)
        if (!band.empty())
            fill_device_rect(to_device(band), frame, state_.line_mode);
}

}  // namespace vl::ui
