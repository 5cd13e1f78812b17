// The displays of the wave shapers. The point editor ("WaveShaper") shows the 11 points of its
// curve over volt axes and drags one at a time: the two end points only up and down, the others
// between their neighbours, every point within the display; each move stores the curve as the
// current program's text, which reaches the unit's table at once. The formula display
// ("WaveShaper2") plots its formula over the same axes, scaled to 95 %; it takes no drags (its
// hidden points are not its curve), a click only selects the module.
#pragma once

#include "gui/displays/has_owner_drawn.h"
#include "module_docs/waveshaper/ctl_wave_shape.h"

class Ctl_WaveShape2;

class WaveShapeAxes {
public:
    static constexpr vl::ui::ColourRef kAxisColour = vl::ui::rgb(0, 100, 0);
    static constexpr vl::ui::ColourRef kCurveColour = vl::ui::rgb(0, 255, 0);
    // Axes, diagonal, ticks every 2 V and the volt labels, scaled to s of the display.
    static void Draw(CMyOwnerDrawn& window, double scale, vl::ui::DeviceContext& dc);
};

class WaveShapeDisplay : public hasOwnerDrawn {
public:
    static constexpr int kPointHalf = 3;

    explicit WaveShapeDisplay(Ctl_WaveShape& shaper);
    void OnLButtonDown(CMyOwnerDrawn& window, int flags, int x, int y) override;
    void OnLButtonUp(CMyOwnerDrawn& window, int flags, int x, int y) override;
    void OnMouseMove(CMyOwnerDrawn& window, int flags, int x, int y) override;
    void Paint(CMyOwnerDrawn& window, vl::ui::DeviceContext& dc) override;

    int SelectedPoint() const { return selected_; }

private:
    void StorePoints(const Ctl_WaveShape::PointList& points);

    Ctl_WaveShape& shaper_;
    int selected_ = -1;
    // Where the last move left the dragged point (the press point at first).
    vl::ui::Point anchor_;
};

class WaveShape2Display : public hasOwnerDrawn {
public:
    static constexpr double kScale = 0.95;

    explicit WaveShape2Display(Ctl_WaveShape2& shaper);
    void OnLButtonDown(CMyOwnerDrawn& window, int flags, int x, int y) override;
    void Paint(CMyOwnerDrawn& window, vl::ui::DeviceContext& dc) override;
    // The row the formula's value at pixel column i lands on, for a display w x h.
    int CurveRow(std::string_view formula, int w, int h, int column);

private:
    Ctl_WaveShape2& shaper_;
};
