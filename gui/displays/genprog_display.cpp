/*
 * Shows one of four views of the evolver, picked by its display mode at each paint, and passes
 * presses on to it. The display keeps no state of its own: scores, frames, progress and cursor
 * band are all read from the evolver while painting. Frame data is a flat array with the bands of
 * one frame side by side, so band b of frame f is at f * kBands + b.
 */
#include "gui/displays/genprog_display.h"

#include <algorithm>
#include <cmath>

#include "gui/displays/display_painting.h"
#include "gui/displays/my_owner_drawn.h"
#include "module_docs/evolver/ctl_genprog.h"

namespace {

int clamped_level(double value, int highest) {
    return std::clamp(vl::gui::to_pixel(value), 0, highest);
}

}  // namespace

GenProgDisplay::GenProgDisplay(Ctl_GenProg& evolver) : hasOwnerDrawn(evolver), evolver_(evolver) {}

// The press is not interpreted here; the repaint follows in any case, since the evolver may have
// changed what is shown.
void GenProgDisplay::OnLButtonDown(CMyOwnerDrawn& window, int, int x, int y) {
    evolver_.OnLButtonDown(x, y);
    window.InvalidateRect(window.GetBounds());
}

vl::ui::ColourRef GenProgDisplay::SpectrogramColour(float value) {
    // Red follows the value, blue its square, and green peaks halfway and is zero at both ends. A
    // value of 0.5 gives h 127 and the colour (127, 63, 63); 1.0 gives (255, 0, 255). The clamp
    // keeps each result within a byte.
    const int h = clamped_level(value * 255.0, 255);
    return vl::ui::rgb(static_cast<uint8_t>(h), static_cast<uint8_t>((255 - h) * h / 255),
                       static_cast<uint8_t>(h * h / 255));
}

const char* GenProgDisplay::Caption(int mode) {
    switch (mode) {
        case Ctl_GenProg::kShowPopulation:
            return "Progress";
        case Ctl_GenProg::kShowCurrentTest:
            return "Current test";
        case Ctl_GenProg::kShowOriginal:
            return "Original";
        default:
            return "Error";
    }
}

void GenProgDisplay::PaintPopulation(vl::ui::DeviceContext& dc) {
    const std::vector<float>& scores = evolver_.Scores();
    // Without scores the progress bar is left out as well.
    if (scores.empty())
        return;
    for (int m = 0; m < static_cast<int>(scores.size()); ++m) {
        const vl::ui::ColourRef colour =
            m == evolver_.CurrentMember()
                ? kCurrentMemberColour
                : evolver_.Ramp(Ctl_GenProg::RampEntryOfScore(scores[static_cast<size_t>(m)]));
        const int x = kMapOrigin + kCellSize * Ctl_GenProg::MemberColumn(m);
        const int y = kMapOrigin + kCellSize * Ctl_GenProg::MemberRow(m);
        dc.fill_solid_rect({x, y, x + kCellSize, y + kCellSize}, colour);
    }
    // The bar fills from the right: a progress of 0.25 gives 96, so columns above 96 are filled.
    // The second loop carries on from the x where the first stopped, and leaves gaps at multiples
    // of ten as a scale.
    const double filled_from = (1.0 - evolver_.Progress()) * kWidth;
    int x = kWidth;
    for (; x >= 0 && x > filled_from; --x)
        dc.set_pixel(x, kProgressRow, kProgressColour);
    for (; x >= 0; --x)
        if (x % 10 != 0)
            dc.set_pixel(x, kProgressRow, kProgressTrackColour);
}

// frames must hold kFrames * kBands values. Band 0 is drawn in the top row.
void GenProgDisplay::PaintSpectrogram(vl::ui::DeviceContext& dc, const float* frames) {
    for (int f = 0; f < kFrames; ++f)
        for (int b = 0; b < Ctl_GenProg::kBands; ++b)
            dc.set_pixel(f + 1, b * 100 / Ctl_GenProg::kBands,
                         SpectrogramColour(frames[f * Ctl_GenProg::kBands + b]));
    vl::gui::SolidPen pen(dc, kLineColour);
    dc.move_to(0, 100);
    const int band = evolver_.CursorBand();
    // The curve rises from row 100: a value of 0.25 lands on row 75, and values above 1.0 go past
    // the top edge.
    for (int f = 0; f < kFrames; ++f)
        dc.line_to(kWidth * f / kFrames,
                   100 - clamped_level(frames[f * Ctl_GenProg::kBands + band] * 100.0, 255));
}

void GenProgDisplay::PaintError(vl::ui::DeviceContext& dc) {
    const float* measured = evolver_.MeasuredFrames();
    const float* reference = evolver_.ReferenceFrames();
    // Map and curve share this one measure, 0 to 255. A difference of 0.25 gives 63: the pixel
    // (63, 63, 0) and curve row 37.
    auto error = [&](int f, int b) {
        const int k = f * Ctl_GenProg::kBands + b;
        return clamped_level(std::fabs(measured[k] - reference[k]) * 255.0, 255);
    };
    for (int f = 0; f < kFrames; ++f)
        for (int b = 0; b < Ctl_GenProg::kBands; ++b) {
            const auto v = static_cast<uint8_t>(error(f, b));
            dc.set_pixel(kWidth * f / kFrames, b * 100 / Ctl_GenProg::kBands, vl::ui::rgb(v, v, 0));
        }
    vl::gui::SolidPen pen(dc, kLineColour);
    dc.move_to(0, 100);
    for (int f = 0; f < kFrames; ++f)
        dc.line_to(kWidth * f / kFrames, 100 - error(f, evolver_.CursorBand()));
}

void GenProgDisplay::Paint(CMyOwnerDrawn& window, vl::ui::DeviceContext& dc) {
    // Read once so that picture and caption agree. Caption has the same default case, so a new
    // mode needs an entry in both switches.
    const int mode = evolver_.DisplayMode();
    switch (mode) {
        case Ctl_GenProg::kShowPopulation:
            PaintPopulation(dc);
            break;
        case Ctl_GenProg::kShowCurrentTest:
            PaintSpectrogram(dc, evolver_.MeasuredFrames());
            break;
        case Ctl_GenProg::kShowOriginal:
            PaintSpectrogram(dc, evolver_.ReferenceFrames());
            break;
        default:
            PaintError(dc);
            break;
    }
    // The texts come after the view so that its pixels do not cover them.
    vl::gui::TtyFont font(window, dc);
    dc.text_out(50, 2, Caption(mode));
    dc.text_out(90, 90, "<STOP>");
    dc.text_out(90, 10, "<NEXT>");
}
