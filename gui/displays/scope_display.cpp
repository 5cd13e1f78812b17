/*
 * Draws the axes first, then labels if the height allows, then the connected traces on top.
 * Everything vertical uses one scale measured from the middle row, so ticks, labels and curves
 * stay aligned at any height.
 */
#include "gui/displays/scope_display.h"

#include "gui/displays/display_painting.h"
#include "gui/displays/my_owner_drawn.h"
#include "module_docs/displays/ctl_scope.h"

using vl::gui::draw_line;
using vl::gui::to_pixel;

ScopeDisplay::ScopeDisplay(Ctl_Scope& scope) : hasOwnerDrawn(scope), scope_(scope) {}

void ScopeDisplay::Paint(CMyOwnerDrawn& window, vl::ui::DeviceContext& dc) {
    const int w = window.ClientWidth();
    const int h = window.ClientHeight();
    const float s = Scale(h);
    {
        vl::gui::SolidPen axes(dc, kAxisColour);
        draw_line(dc, 0, h / 2, w, h / 2);
        draw_line(dc, w / 2, 0, w / 2, h);
        // The coarse ticks fall at -10, -6, -2, 2, 6 and 10, still symmetric about the middle.
        // Long ticks mark multiples of 5.
        const int step = h < kFineTickHeight ? 4 : 1;
        for (int c = -10; c <= 10; c += step) {
            const int y = to_pixel(h / 2 + c * s * 0.1);
            const int d = c % 5 == 0 ? 4 : 2;
            draw_line(dc, w / 2 - d, y, w / 2 + d, y);
        }
    }
    if (h > kLabelledHeight) {
        vl::gui::TtyFont font(window, dc);
        for (int c = -10; c <= 10; c += 5)
            dc.text_out(w / 2 + 4, to_pixel(h / 2 - c * s * 0.1 - font.CharHeight() / 2),
                        vl::gui::format_padded(static_cast<double>(c), 2, 0));
        if (scope_.ErrorFlag())
            dc.text_out(0, 0, "IN STATE ERR!");
    }
    const struct {
        bool connected;
        const float* trace;
        vl::ui::ColourRef colour;
    } traces[] = {{scope_.SignalAConnected(), scope_.TraceA(), kTraceAColour},
                  {scope_.SignalBConnected(), scope_.TraceB(), kTraceBColour}};
    for (const auto& trace : traces) {
        if (!trace.connected)
            continue;
        vl::gui::SolidPen pen(dc, trace.colour);
        // Subtracting puts positive values above the middle: at height 86 the scale is 40, so 0.5
        // is drawn at 43 - 20 = 23.
        dc.move_to(0, to_pixel(h / 2 - s * trace.trace[0]));
        // Multiplying before dividing keeps narrow windows right: w / kDrawnPoints alone would be
        // 0 below 100 pixels. A connected trace must hold at least kDrawnPoints values.
        for (int k = 1; k < kDrawnPoints; ++k)
            dc.line_to(k * w / kDrawnPoints, to_pixel(h / 2 - s * trace.trace[k]));
    }
}
