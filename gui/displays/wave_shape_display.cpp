/*
 * Draws two kinds of waveshaper over shared axes: one edited by dragging points, one plotted from
 * a formula. In the point editor a press picks a point, moves shift it within its limits and write
 * the whole list back as program text, and the release ends the drag. The formula display
 * evaluates the current formula once per pixel column and keeps no curve of its own.
 */
#include "gui/displays/wave_shape_display.h"

#include <algorithm>

#include "gui/displays/display_painting.h"
#include "gui/displays/my_owner_drawn.h"
#include "module_docs/waveshaper/ctl_wave_shape2.h"
#include "platform/text_number.h"

using vl::gui::draw_line;
using vl::gui::to_pixel;

namespace {

// A point's coordinates in volts, as the program text writes them.
double input_volts(int x) {
    // Ten pixels make one volt, whatever the window's size: x = 0 is -5.0, x = 50 is 0.0 and x =
    // 100 is 5.0.
    return x * 0.1 - 5.0;
}
// Pixel rows grow downwards, so the sign is reversed: y = 0 is 5.0 and y = 100 is -5.0.
double output_volts(int y) {
    return 5.0 - y * 0.1;
}

}  // namespace

void WaveShapeAxes::Draw(CMyOwnerDrawn& window, double scale, vl::ui::DeviceContext& dc) {
    const int w = window.ClientWidth();
    const int h = window.ClientHeight();
    const int cx = w / 2;
    const int cy = h / 2;
    // r and q are the pixels that 5 volts take vertically and horizontally. At height 100 and
    // scale 1.0, r is 50.
    const double r = h * scale * 0.5;
    const double q = w * scale * 0.5;
    vl::gui::SolidPen pen(dc, kAxisColour);
    draw_line(dc, 0, cy, w, cy);
    draw_line(dc, cx, 0, cx, h);
    // The rising diagonal is the curve of a shaper whose output equals its input, as a reference.
    draw_line(dc, 0, h, w, 0);
    // t counts half volts, so a step of 2 gives one tick per volt. The long ticks fall at -5, 0
    // and 5 volts.
    for (int t = -10; t <= 10; t += 2) {
        const int c = to_pixel(t * r * 0.1);
        const int b = t % 5 == 0 ? 4 : 2;
        draw_line(dc, cx - b, cy + c, cx + b, cy + c);
        draw_line(dc, cx + c, cy + b, cx + c, cy - b);
    }
    vl::gui::TtyFont font(window, dc);
    for (const int v : {-5, -3, 1, 3, 5})
        dc.text_out(cx + 4, to_pixel(cy - font.CharHeight() / 2 - v * r * 0.2),
                    vl::gui::format_padded(static_cast<double>(v), 2, 0));
    dc.set_text_align(vl::ui::text_align::centre | vl::ui::text_align::top);
    for (const int v : {-4, -2, 0, 2, 4})
        dc.text_out(to_pixel(cx + v * q * 0.2), cy + 4,
                    vl::gui::format_padded(static_cast<double>(v), 2, 0));
}

// ---- The point editor -----------------------------------------------------------------------

WaveShapeDisplay::WaveShapeDisplay(Ctl_WaveShape& shaper)
    : hasOwnerDrawn(shaper), shaper_(shaper) {}

void WaveShapeDisplay::OnLButtonDown(CMyOwnerDrawn& window, int, int x, int y) {
    selected_ = -1;
    const Ctl_WaveShape::PointList& points = shaper_.Points();
    // Searches from the last point down, so where squares overlap the higher index wins. If none
    // is hit, selected_ stays -1 and the following moves and release do nothing.
    for (int i = Ctl_WaveShape::kPointCount - 1; i >= 0; --i) {
        const Ctl_WaveShape::Point& p = points[static_cast<size_t>(i)];
        if (x >= p.x - kPointHalf && x < p.x + kPointHalf && y >= p.y - kPointHalf &&
            y < p.y + kPointHalf) {
            selected_ = i;
            anchor_ = {x, y};
            break;
        }
    }
    SelectModule(window);
}

void WaveShapeDisplay::OnMouseMove(CMyOwnerDrawn& window, int, int x, int y) {
    if (selected_ < 0)
        return;
    const int w = window.ClientWidth();
    const int h = window.ClientHeight();
    // A copy, because the document's list is changed only through StorePoints.
    Ctl_WaveShape::PointList points = shaper_.Points();
    const size_t i = static_cast<size_t>(selected_);
    const bool first = i == 0;
    const bool last = i + 1 == points.size();
    // The end points stay at the edges: only their height follows the mouse.
    const int lower = first ? 0 : (last ? w : points[i - 1].x + 1);
    // An inner point keeps at least one pixel from both neighbours, which preserves the
    // left-to-right order: between 20 and 40 it may move from 21 to 39.
    const int upper = first ? 0 : (last ? w : points[i + 1].x - 1);
    Ctl_WaveShape::Point moved = points[i];
    // If the neighbours leave no room and lower exceeds upper, this form yields upper, where
    // std::clamp would be undefined.
    moved.x = std::min(std::max(moved.x + (x - anchor_.x), lower), upper);
    moved.y = std::min(std::max(moved.y + (y - anchor_.y), 0), h);
    points[i] = moved;
    // The anchor is the limited position, not the mouse. A point stopped at 39 with the mouse at
    // 60 therefore stays there until the mouse comes back below 39.
    anchor_ = {moved.x, moved.y};
    window.InvalidateRect(window.GetBounds());
    StorePoints(points);
}

void WaveShapeDisplay::OnLButtonUp(CMyOwnerDrawn&, int, int, int) {
    if (selected_ < 0)
        return;
    shaper_.RedrawDisplay();
    selected_ = -1;
    StorePoints(shaper_.Points());
}

void WaveShapeDisplay::StorePoints(const Ctl_WaveShape::PointList& points) {
    shaper_.SetProgramText(-1, Ctl_WaveShape::FormatPointText(points));
}

void WaveShapeDisplay::Paint(CMyOwnerDrawn& window, vl::ui::DeviceContext& dc) {
    WaveShapeAxes::Draw(window, 1.0, dc);
    const Ctl_WaveShape::PointList& points = shaper_.Points();
    vl::gui::SolidPen pen(dc, WaveShapeAxes::kCurveColour);
    // The curve is drawn from the last point back to the first, which requires a list that is not
    // empty.
    dc.move_to(points.back().x, points.back().y);
    for (auto it = points.rbegin() + 1; it != points.rend(); ++it)
        dc.line_to(it->x, it->y);
    const vl::ui::Brush previous = dc.select_brush(vl::ui::Brush::hollow());
    for (const Ctl_WaveShape::Point& p : points)
        dc.rectangle({p.x - kPointHalf, p.y - kPointHalf, p.x + kPointHalf, p.y + kPointHalf});
    dc.select_brush(previous);
    // The coordinates appear only while a point is held; OnLButtonUp clears the selection.
    if (selected_ >= 0) {
        const Ctl_WaveShape::Point& p = points[static_cast<size_t>(selected_)];
        vl::gui::TtyFont font(window, dc);
        dc.text_out(
            0, 0,
            vl::format_fixed(input_volts(p.x), 1) + "," + vl::format_fixed(output_volts(p.y), 1));
    }
}

// ---- The formula display --------------------------------------------------------------------

WaveShape2Display::WaveShape2Display(Ctl_WaveShape2& shaper)
    : hasOwnerDrawn(shaper), shaper_(shaper) {}

void WaveShape2Display::OnLButtonDown(CMyOwnerDrawn& window, int, int, int) {
    SelectModule(window);
}

// Maps a column to volts around the centre, evaluates the formula there and maps the result back
// to a row. Ten volts span w * kScale columns, so w must not be zero. At height 200 the amplitude
// is 95, which puts 5 volts 95 pixels above the centre, before the half-pixel offset.
int WaveShape2Display::CurveRow(std::string_view formula, int w, int h, int column) {
    const int cx = w / 2;
    const int cy = h / 2;
    const double amplitude = h * 0.475;
    const double step = 10.0 / (w * kScale);
    const double x = (column - cx) * step;
    const double v = shaper_.EvaluateAt(formula, x);
    return to_pixel(cy - v * amplitude * 0.2 + 0.5);
}

void WaveShape2Display::Paint(CMyOwnerDrawn& window, vl::ui::DeviceContext& dc) {
    WaveShapeAxes::Draw(window, kScale, dc);
    const int w = window.ClientWidth();
    const int h = window.ClientHeight();
    if (w <= 0)
        return;
    // Fetched once per paint, so that the columns all plot the same formula.
    const std::string formula = shaper_.FormatProgramValue(-1);
    vl::gui::SolidPen pen(dc, WaveShapeAxes::kCurveColour);
    for (int i = 0; i < w; ++i) {
        const int row = CurveRow(formula, w, h, i);
        // The first column just places the pen; the later ones join up to it.
        if (i == 0)
            dc.move_to(0, row);
        else
            dc.line_to(i, row);
    }
}
