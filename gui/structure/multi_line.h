// MultiLine: a windowless polyline, drawn antialiased and translucent (or, where antialiasing is
// off, with a plain opaque pen), twice as wide and opaque while its document object is selected,
// and hit only near its segments. Wires stay below every other visual of a panel (z-order 0).
#pragma once

#include <vector>

#include "gui/visual/paint_object.h"

class MultiLine : public CPaintObject {
public:
    // Alpha of an unselected antialiased line.
    static constexpr int kUnselectedAlpha = 143;

    MultiLine();
    ~MultiLine() override;

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    // The rectangle becomes the points' bounding box grown by 2 on every side; the points become
    // relative to it and stay where they were in the parent.
    void FitToPoints();

    void Paint(DC& dc) override;
    bool HitTest(Point point) override;
    void Open() override;
    int ZOrder() override { return 0; }

    const std::vector<Point>& Points() const { return points_; }
    void SetColour(vl::ui::ColourRef colour) { colour_ = colour; }
    vl::ui::ColourRef Colour() const { return colour_; }
    void SetWidth(int width) { width_ = width; }
    int Width() const { return width_; }

    // Whether lines take the antialiased path; the drawing layer's answer at start-up.
    static void SetAntialiasing(bool on) { antialiasing_ = on; }
    static bool Antialiasing() { return antialiasing_; }

protected:
    std::vector<Point> points_;

private:
    vl::ui::ColourRef colour_ = 0;
    int width_ = 1;
    static bool antialiasing_;
};
