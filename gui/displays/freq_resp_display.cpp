/*
 * Draws the centre axes and then each curve of the test object as a connected line, one pixel
 * column per point whatever the window's width.
 */
#include "gui/displays/freq_resp_display.h"

#include "gui/displays/display_painting.h"
#include "gui/displays/my_owner_drawn.h"
#include "module_docs/displays/ctl_freq_resp.h"

FreqRespDisplay::FreqRespDisplay(Ctl_FreqResp& test) : hasOwnerDrawn(test), test_(test) {}

void FreqRespDisplay::Paint(CMyOwnerDrawn& window, vl::ui::DeviceContext& dc) {
    const int w = window.ClientWidth();
    const int h = window.ClientHeight();
    {
        vl::gui::SolidPen axes(dc, kAxisColour);
        vl::gui::draw_line(dc, 0, h / 2, w, h / 2);
        vl::gui::draw_line(dc, w / 2, 0, w / 2, h);
    }
    vl::gui::SolidPen pen(dc, kCurveColour);
    for (int c = 0; c < Ctl_FreqResp::kCurves; ++c) {
        // Heights count up from the bottom while y counts down, hence the subtraction from h.
        // Point 0 sets the start, so the lines begin at point 1.
        dc.move_to(0, vl::gui::to_pixel(static_cast<double>(h) - test_.Height(0, c)));
        for (int j = 1; j < Ctl_FreqResp::kDrawnPoints; ++j)
            dc.line_to(j, vl::gui::to_pixel(static_cast<double>(h) - test_.Height(j, c)));
    }
}
