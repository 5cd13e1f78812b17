/*
 * Paints the analyser's grid and then its spectrum over it, reading the levels, the scale choice
 * and the unit from the document object at each paint. Grid and trace are computed separately but
 * share their scales: 75 dB over the height, and either half the sample rate or eleven octaves
 * over the width. A change to one side has to be made to the other, or the trace no longer fits
 * its labels.
 */
#include "gui/displays/freq_an_display.h"

#include <algorithm>
#include <cmath>

#include "engine/ug_base.h"
#include "gui/displays/display_painting.h"
#include "gui/displays/my_owner_drawn.h"
#include "module_docs/displays/ctl_freq_an.h"
#include "platform/text_number.h"

using vl::gui::to_pixel;

namespace {

// Where a level lands, limited as the trace is drawn: above 999 at 1000, at or above the top
// edge at 0.
int limited_row(double y) {
    int row = to_pixel(y);
    if (row > 999)
        row = 1000;
    if (row <= 0)
        row = 0;
    return row;
}

// 20000, 19000, ... 1000, 900, ... 100, 90, ... 20.
double next_lower_grid_frequency(double hertz) {
    // The comparisons are strict so that a decade's own value already takes the smaller step: 1000
    // goes to 900, and 100 to 90.
    if (hertz > 1000.0)
        return hertz - 1000.0;
    if (hertz > 100.0)
        return hertz - 100.0;
    return hertz - 10.0;
}

}  // namespace

FreqAnDisplay::FreqAnDisplay(Ctl_FreqAn& analyser) : hasOwnerDrawn(analyser), analyser_(analyser) {}

vl::ui::Size FreqAnDisplay::GetSize() {
    return {Ctl_FreqAn::kWidth, Ctl_FreqAn::kHeight};
}

int FreqAnDisplay::LogColumn(int width, double hertz) {
    // Each octave gets an equal share of the width, and 0.5 turns truncation into rounding. At
    // width 110, 20 Hz falls on column 10 and 1280 Hz on column 70. hertz must be above zero for
    // the logarithm.
    return to_pixel(std::log2(hertz / 10.0) * width / kOctaves + 0.5);
}

int FreqAnDisplay::LinearTopFrequency(double sample_rate) {
    // Rates beyond any real one would only make the grid loop long.
    constexpr double kHighestRate = 1.0e6;
    const double half = std::clamp(sample_rate, 0.0, kHighestRate) / 2;
    // The integer division drops the remainder: 44100 gives 22050, then 4 * 5000 = 20000. Rates
    // below 10000 give 0, and the linear grid then has no lines.
    return static_cast<int>(half) / 5000 * 5000;
}

double FreqAnDisplay::SampleRate() const {
    // The document holds no rate: the running engine's, else the rate an engine starts at.
    if (const ug_base* unit = analyser_.Unit()) {
        const double rate = unit->sample_rate();
        if (std::isfinite(rate) && rate > 0.0)
            return rate;
    }
    return kDefaultSampleRate;
}

// Relies on being called from the highest frequency down with the same free_limit, as labels fill
// from right to left. A label 20 wide at x 200 starts at 190 and sets the limit to 170, so the
// next one of that width ends at least ten pixels before it.
void FreqAnDisplay::FrequencyLine(vl::ui::DeviceContext& dc, int x, int h, double hertz,
                                  int& free_limit) {
    dc.move_to(x, h);
    if (x < free_limit) {
        const std::string label = Ctl_FreqAn::FormatFrequency(hertz);
        const vl::ui::Size extent = dc.text_extent(label);
        dc.line_to(x, extent.height);
        dc.text_out(x - extent.width / 2, 0, label);
        free_limit = x - extent.width / 2 - extent.width;
    } else {
        dc.line_to(x, h - kShortTick);
    }
}

void FreqAnDisplay::Paint(CMyOwnerDrawn& window, vl::ui::DeviceContext& dc) {
    const int w = window.ClientWidth();
    const int h = window.ClientHeight();
    {
        vl::gui::SolidPen grid(dc, kGridColour);
        vl::gui::TtyFont font(window, dc);
        for (int n = 0; n >= -60; n -= 20) {
            const int y = LevelRow(h, n);
            vl::gui::draw_line(dc, kGridLeft, y, w, y);
            dc.text_out(5, y - 5, vl::format_int(n));
        }
        // Starts beyond the right edge so that the first line gets its label.
        int free_limit = w + 100;
        if (analyser_.IsLinearScale()) {
            const double rate = SampleRate();
            for (int f = LinearTopFrequency(rate); f > 10; f -= 1000)
                FrequencyLine(dc, to_pixel(w * static_cast<double>(f) * 2 / rate), h, f,
                              free_limit);
        } else {
            for (double f = 20000.0; f >= 20.0; f = next_lower_grid_frequency(f))
                FrequencyLine(dc, LogColumn(w, f), h, f, free_limit);
        }
    }
    vl::gui::SolidPen trace(dc, kTraceColour);
    dc.move_to(-1, h);
    if (analyser_.IsLinearScale()) {
        const float* levels = analyser_.LinearSpectrum();
        // Half the bins fill the whole width, hence the 2 in the column. The factor 0.013333334 is
        // 1/75, the scale of LevelRow: at height 150, -20 dB lands on row 50.
        for (int i = 0; i < Ctl_FreqAn::kLinearBins / 2; ++i)
            dc.line_to(i * 2 * w / Ctl_FreqAn::kLinearBins,
                       limited_row((5.0 - levels[i]) * h * 0.013333334 + 0.5));
    } else {
        const float* levels = analyser_.LogSpectrum();
        dc.move_to(-100, h);
        for (int i = 0; i < Ctl_FreqAn::kLogBins; ++i)
            dc.line_to(i * w / Ctl_FreqAn::kLogBins,
                       limited_row(0.5 - (levels[i] - 5.0) * h * 0.013333334));
    }
}
