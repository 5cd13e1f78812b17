// The frequency-response test's display: centre axes and the ten curves its buffer holds,
// each a height in pixels above the bottom edge at x = 0 to 99.
#pragma once

#include "gui/displays/has_owner_drawn.h"

class Ctl_FreqResp;

class FreqRespDisplay : public hasOwnerDrawn {
public:
    static constexpr vl::ui::ColourRef kAxisColour = vl::ui::rgb(0, 100, 0);
    static constexpr vl::ui::ColourRef kCurveColour = vl::ui::rgb(0, 255, 0);

    explicit FreqRespDisplay(Ctl_FreqResp& test);
    void Paint(CMyOwnerDrawn& window, vl::ui::DeviceContext& dc) override;

private:
    Ctl_FreqResp& test_;
};
