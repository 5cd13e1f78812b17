// What each display draws for known data: traces and curves at the rows their values give, grid
// lines and ticks at computed positions, labels where their text goes, and nothing of a trace
// that has no data or no wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "gui/displays/env_edit_display.h"
#include "gui/displays/freq_an_display.h"
#include "gui/displays/genprog_display.h"
#include "gui/displays/keyboard_display.h"
#include "gui/displays/scope_display.h"
#include "module_docs/controls/control_base.h"
#include "module_docs/controls/ctl_keyboard2.h"
#include "module_docs/displays/ctl_freq_an.h"
#include "module_docs/displays/ctl_freq_resp.h"
#include "module_docs/displays/ctl_scope.h"
#include "module_docs/displays/ctl_tty.h"
#include "module_docs/envelope/ctl_env_edit.h"
#include "module_docs/evolver/ctl_genprog.h"
#include "module_docs/waveshaper/ctl_wave_shape2.h"
#include "tests/gui/displays/displays_rig.h"

namespace displays_gui_test {
namespace {

using vl::ui::ColourRef;
using vl::ui::rgb;

constexpr ColourRef kWhite = rgb(255, 255, 255);
constexpr ColourRef kBlack = rgb(0, 0, 0);
constexpr ColourRef kGreen = rgb(0, 255, 0);
constexpr ColourRef kDarkGreen = rgb(0, 100, 0);

class DisplayPixels : public DisplayPanel {};

// ---- Scope ----------------------------------------------------------------------------------

TEST_F(DisplayPixels, ScopeDrawsTheSweepItsUnitHandedOverOnlyForTheWiredInput) {
    auto* scope = Add<Ctl_Scope>("Scope", "Scope");
    auto* source = Add("Oscillator", "A");
    ASSERT_NE(source, nullptr);
    Plug(source, "Waveform")->SetValueText("0");  // a 440 Hz sine
    Wire(source, "Audio Out", scope, "Signal A");
    Plug(scope, "Signal B")->SetValueText("-2.5");
    ASSERT_TRUE(Build()) << failure_.message;
    Run(8 * kBlock);
    refreshes_.Drain();
    Run(8 * kBlock);
    constexpr int kW = 100;
    constexpr int kH = 60;
    Show(*scope, {kW, kH});
    SavePng("scope");
    const float s = ScopeDisplay::Scale(kH);
    // The sweep started at a rising zero crossing of the sine (about 100 samples a cycle).
    ASSERT_GT(*std::max_element(scope->TraceA(), scope->TraceA() + 100), 0.4f);
    for (int k = 1; k < 99; k += 7) {
        const int row = static_cast<int>(kH / 2 - s * scope->TraceA()[k]);
        EXPECT_EQ(At(k * kW / 100, row), ScopeDisplay::kTraceAColour) << k;
    }
    // "Signal B" holds a value but has no wire: its sweep is not drawn.
    EXPECT_EQ(CountIn({0, 0, kW, kH}, ScopeDisplay::kTraceBColour), 0);
    // Axes through the middle, a long tick at -10 V (the top) and a short one at -9 V.
    EXPECT_EQ(At(10, kH / 2), ScopeDisplay::kAxisColour);
    EXPECT_EQ(At(kW / 2, 45), ScopeDisplay::kAxisColour);
    const int top_tick = static_cast<int>(kH / 2 + -10 * s * 0.1);
    EXPECT_EQ(At(kW / 2 - 4, top_tick), ScopeDisplay::kAxisColour);
    EXPECT_NE(At(kW / 2 - 5, top_tick), ScopeDisplay::kAxisColour);
    const int short_tick = static_cast<int>(kH / 2 + -9 * s * 0.1);
    EXPECT_EQ(At(kW / 2 - 2, short_tick), ScopeDisplay::kAxisColour);
    EXPECT_NE(At(kW / 2 - 3, short_tick), ScopeDisplay::kAxisColour);
    // The labels are written right of the axis.
    EXPECT_GT(CountIn({kW / 2 + 4, 0, kW, kH}, kWhite), 20);
}

TEST_F(DisplayPixels, ScopeTicksAreFourVoltsApartOnALowDisplayAndLabelsNeedRoom) {
    auto& scope = Keep<Ctl_Scope>();
    const struct {
        int height;
        bool labels;
    } cases[] = {{40, true}, {30, false}};
    for (const auto& c : cases) {
        Show(scope, {60, c.height});
        const float s = ScopeDisplay::Scale(c.height);
        for (int volts = -10; volts <= 10; ++volts) {
            const int y = static_cast<int>(c.height / 2 + volts * s * 0.1);
            const bool ticked = (volts + 10) % 4 == 0;
            const int half = volts % 5 == 0 ? 4 : 2;
            if (y == c.height / 2)
                continue;
            EXPECT_EQ(At(30 - half, y) == ScopeDisplay::kAxisColour, ticked)
                << c.height << " " << volts;
        }
        EXPECT_EQ(CountIn({34, 0, 60, c.height}, kWhite) > 0, c.labels) << c.height;
        // Nothing is wired: no trace at all.
        EXPECT_EQ(CountIn({0, 0, 60, c.height}, ScopeDisplay::kTraceAColour), 0);
    }
}

// ---- Console --------------------------------------------------------------------------------

TEST_F(DisplayPixels, ConsoleWritesItsLinesTwelvePixelsApartOldestAtTheTop) {
    auto& console = Keep<Ctl_tty>();
    Show(console, {200, 100});
    EXPECT_EQ(CountIn({0, 0, 200, 100}, kWhite), 0);
    for (const char* line : {"first", "<CLS>", "one", "two", "three"})
        console.AppendLine(line);
    console.Refresh();
    display_.idle();
    SavePng("console");
    for (int line = 0; line < 3; ++line)
        EXPECT_GT(CountIn({0, 12 * line, 200, 12 * line + 12}, kWhite), 10) << line;
    EXPECT_EQ(CountIn({0, 36, 200, 100}, kWhite), 0);
    // Longer lines are wider: "three" inks further right than "one".
    auto right_edge = [&](int top) {
        int right = -1;
        for (int y = top; y < top + 12; ++y)
            for (int x = 0; x < 200; ++x)
                if (At(x, y) == kWhite)
                    right = std::max(right, x);
        return right;
    };
    EXPECT_GT(right_edge(24), right_edge(0));
}

// ---- Analyser and response test -------------------------------------------------------------

TEST_F(DisplayPixels, AnalyserPlotsItsBandsOnTheLogAxisWithLevelAndFrequencyGrid) {
    auto* analyser = Add<Ctl_FreqAn>("Freq Analyser");
    ASSERT_NE(analyser, nullptr);
    Plug(analyser, "Frequency Scale")->SetValueText("1");
    // What the unit writes: every band at -20 dB.
    float* bands = const_cast<float*>(analyser->LogSpectrum());
    std::fill(bands, bands + Ctl_FreqAn::kLogBins, -20.0f);
    constexpr int kW = 128;
    constexpr int kH = 50;
    Show(*analyser, {kW, kH});
    SavePng("analyser_log");
    const int trace_row = static_cast<int>(0.5 - (-20.0 - 5.0) * kH * 0.013333334);
    for (int x = 2; x < 120; x += 9)
        EXPECT_EQ(At(x, trace_row), FreqAnDisplay::kTraceColour) << x;
    // Level lines at 0, -40 and -60 dB from x = 15 on.
    for (int decibels : {0, -40, -60}) {
        const int y = FreqAnDisplay::LevelRow(kH, decibels);
        EXPECT_EQ(At(100, y), FreqAnDisplay::kGridColour) << decibels;
        EXPECT_NE(At(14, y), FreqAnDisplay::kGridColour) << decibels;
    }
    // The 1 kHz line at about 0.604 of the width, labelled at the top.
    const int one_k = FreqAnDisplay::LogColumn(kW, 1000.0);
    EXPECT_EQ(one_k, static_cast<int>(std::log2(100.0) * kW / 11 + 0.5));
    EXPECT_EQ(At(one_k, kH - 2), FreqAnDisplay::kGridColour);
    EXPECT_GT(CountIn({0, 0, kW, 10}, kWhite), 10);
}

TEST_F(DisplayPixels, ANewAnalyserInLinearModeShowsNoTraceAndLabelsFromTwentyKilohertz) {
    auto* analyser = Add<Ctl_FreqAn>("Freq Analyser");
    ASSERT_NE(analyser, nullptr);
    Plug(analyser, "Frequency Scale")->SetValueText("0");
    constexpr int kW = 128;
    constexpr int kH = 50;
    Show(*analyser, {kW, kH});
    SavePng("analyser_linear");
    EXPECT_EQ(CountIn({0, 0, kW, kH}, FreqAnDisplay::kTraceColour), 0);
    // 20 kHz at 44.1 kHz: the line runs from the bottom up to the label.
    const int x = static_cast<int>(kW * 20000.0 * 2 / 44100.0);
    EXPECT_EQ(At(x, kH - 1), FreqAnDisplay::kGridColour);
    EXPECT_EQ(At(x, kH - 20), FreqAnDisplay::kGridColour);
    // 19 kHz has no room for its label: a short tick only.
    const int x19 = static_cast<int>(kW * 19000.0 * 2 / 44100.0);
    EXPECT_EQ(At(x19, kH - 1), FreqAnDisplay::kGridColour);
    EXPECT_NE(At(x19, kH - FreqAnDisplay::kShortTick - 1), FreqAnDisplay::kGridColour);
}

TEST(FreqAnDisplay, TheLinearAxisStartsAtHalfTheRateDownToFiveKilohertzSteps) {
    const struct {
        double rate;
        int top;
    } cases[] = {{44100.0, 20000}, {48000.0, 20000}, {96000.0, 45000}, {22050.0, 10000},
                 {8000.0, 0},      {0.0, 0},         {1.0e12, 500000}};
    for (const auto& c : cases)
        EXPECT_EQ(FreqAnDisplay::LinearTopFrequency(c.rate), c.top) << c.rate;
}

TEST_F(DisplayPixels, ResponseTestDrawsItsTenCurvesAtTheirHeights) {
    auto& response = Keep<Ctl_FreqResp>();
    int32_t* buffer = response.ResponseBuffer();
    for (int j = 0; j < Ctl_FreqResp::kPoints; ++j)
        for (int c = 0; c < Ctl_FreqResp::kCurves; ++c)
            buffer[j * Ctl_FreqResp::kIntsPerPoint + c] = 12 + 5 * c + (j >= 60 ? 2 : 0);
    Show(response, {100, 100});
    for (int c = 0; c < Ctl_FreqResp::kCurves; ++c) {
        EXPECT_EQ(At(20, 100 - (12 + 5 * c)), kGreen) << c;
        EXPECT_EQ(At(80, 100 - (14 + 5 * c)), kGreen) << c;
    }
    EXPECT_EQ(At(10, 50), kDarkGreen);
    EXPECT_EQ(At(50, 10), kDarkGreen);
    // 99 pixels a curve (the end point is left out, as lines leave it), one more at its step.
    EXPECT_EQ(CountIn({0, 0, 100, 100}, kGreen), 10 * 100);
}

TEST_F(DisplayPixels, DataNoDisplayCanShowIsDrawnAtTheEdges) {
    auto& response = Keep<Ctl_FreqResp>();
    int32_t* buffer = response.ResponseBuffer();
    for (int j = 0; j < Ctl_FreqResp::kPoints; ++j)
        buffer[j * Ctl_FreqResp::kIntsPerPoint] = j % 2 == 0 ? INT32_MIN : INT32_MAX;
    Show(response, {100, 100});
    // The first curve swings beyond both edges: only its vertical strokes show.
    EXPECT_EQ(At(10, 5), kGreen);
    EXPECT_EQ(At(10, 95), kGreen);
    auto* analyser = Add<Ctl_FreqAn>("Freq Analyser");
    ASSERT_NE(analyser, nullptr);
    Plug(analyser, "Frequency Scale")->SetValueText("1");
    float* bands = const_cast<float*>(analyser->LogSpectrum());
    for (int i = 0; i < Ctl_FreqAn::kLogBins; ++i)
        bands[i] = i % 3 == 0 ? NAN : (i % 3 == 1 ? INFINITY : 1.0e30f);
    Show(*analyser, {128, 50});
    // Levels above the top are drawn along the top edge.
    EXPECT_EQ(At(64, 0), FreqAnDisplay::kTraceColour);
}

// ---- Envelope editor ------------------------------------------------------------------------

TEST_F(DisplayPixels, EnvelopeShowsItsDefaultPointsGridAndZoomButtons) {
    auto& envelope = Keep<Ctl_Env_Edit>();
    constexpr int kW = 200;
    constexpr int kH = 100;
    Show(envelope, {kW, kH});
    SavePng("envelope");
    const double p = kW / 3.0;
    struct Point {
        double time, level;
        ColourRef colour;
    };
    // The first point is current (white); the others green.
    const Point points[] = {{0.1, 1.0, kWhite}, {0.4, 0.8, kGreen}, {1.0, 0.0, kGreen}};
    for (const Point& point : points) {
        const int x0 = static_cast<int>(point.time * p - 3);
        const int y0 = static_cast<int>(kH / 2 - point.level * kH * 0.5 - 3);
        if (y0 >= 0) {
            EXPECT_EQ(At(x0, y0 + 5), point.colour) << point.time;
        }
        EXPECT_EQ(At(x0 + 5, y0 + 5), point.colour) << point.time;
    }
    // The sustain point carries an S above it: its bottom bar at y1 + 6 with y1 = y0 - 8.
    const int x0 = static_cast<int>(0.4 * p - 3);
    const int y1 = static_cast<int>(kH / 2 - 0.8 * kH * 0.5 - 3) - 8;
    EXPECT_EQ(At(x0 + 2, y1 + 6), kGreen);
    EXPECT_EQ(At(x0 + 2, y1 + 3), kGreen);
    // Grid: the axes and a short tick at 0.5 s.
    EXPECT_EQ(At(150, kH / 2), kDarkGreen);
    EXPECT_EQ(At(kW / 2, 80), kDarkGreen);
    EXPECT_EQ(At(static_cast<int>(0.5 * p), kH / 2 + 2), kDarkGreen);
    EXPECT_NE(At(static_cast<int>(0.5 * p), kH / 2 + 3), kDarkGreen);
    // Labels every second ("1.0" centred under 1 s, "2.0" under 2 s) above the axis.
    EXPECT_GT(CountIn({static_cast<int>(2 * p) - 10, 20, static_cast<int>(2 * p) + 10, 46}, kWhite),
              5);
    // The zoom buttons in the top-right corner.
    EXPECT_GT(CountIn({kW - 25, 1, kW - 1, 12}, kBlack), 20);
}

// ---- Wave shapers ---------------------------------------------------------------------------

TEST_F(DisplayPixels, NewWaveShaperShowsTheDiagonalThroughItsElevenPoints) {
    auto* shaper = Add<Ctl_WaveShape>("WaveShaper");
    ASSERT_NE(shaper, nullptr);
    Show(*shaper, {100, 100});
    SavePng("waveshaper");
    for (int x = 5; x < 100; x += 10)
        EXPECT_EQ(At(x, 100 - x), kGreen) << x;
    // A square around the point (10, 90).
    EXPECT_EQ(At(7, 87), kGreen);
    EXPECT_EQ(At(12, 92), kGreen);
    EXPECT_EQ(At(7, 92), kGreen);
    // Axes with a long tick at the origin.
    EXPECT_EQ(At(30, 50), kDarkGreen);
    EXPECT_EQ(At(50, 50), kGreen);  // the curve crosses the origin
    // Ticks every 2 V on both axes: a short one 40 pixels above the origin, a long one at 0.
    EXPECT_EQ(At(48, 10), kDarkGreen);
    EXPECT_NE(At(47, 10), kDarkGreen);
    EXPECT_EQ(At(90, 52), kDarkGreen);
}

int formula_row(double value, int h) {
    return static_cast<int>(h / 2 - value * h * 0.475 * 0.2 + 0.5);
}

TEST_F(DisplayPixels, FormulaShaperPlotsItsFormulaAndFollowsAnEditedOne) {
    auto* shaper = Add<Ctl_WaveShape2>("WaveShaper2");
    ASSERT_NE(shaper, nullptr);
    constexpr int kW = 100;
    constexpr int kH = 100;
    Show(*shaper, {kW, kH});
    SavePng("waveshaper2");
    const double step = 10.0 / (kW * 0.95);
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 3; i < kW - 1; i += 8) {
        const double x = (i - kW / 2) * step;
        EXPECT_EQ(At(i, formula_row(5 * std::sin(x / kPi), kH)), kGreen) << i;
    }
    // What the formula's edit box stores: the plot follows at once.
    shaper->set_text("x * x / 5");
    display_.idle();
    for (int i = 3; i < kW - 1; i += 8) {
        const double x = (i - kW / 2) * step;
        EXPECT_EQ(At(i, formula_row(x * x / 5, kH)), kGreen) << i;
    }
    // A formula that fails at its first token draws a flat line at 0 V.
    shaper->set_text(")");
    display_.idle();
    EXPECT_EQ(RowsOf(20, kGreen, kH), (std::vector<int>{formula_row(0.0, kH)}));
    EXPECT_EQ(RowsOf(80, kGreen, kH), (std::vector<int>{formula_row(0.0, kH)}));
}

// ---- Patch evolver --------------------------------------------------------------------------

TEST_F(DisplayPixels, EvolverShowsTheMeasuredSpectrogramItsCursorBandAndItsLabels) {
    auto& evolver = Keep<Ctl_GenProg>();
    float* measured = evolver.MeasuredFrames();
    for (int f = 0; f < 100; ++f)
        for (int b = 0; b < Ctl_GenProg::kBands; ++b)
            measured[f * Ctl_GenProg::kBands + b] = b < 128 ? 0.5f : 0.25f;
    Show(evolver, {128, 100});
    SavePng("evolver");
    const int h = static_cast<int>(0.5f * 255.0f);
    EXPECT_EQ(At(11, 20), rgb(h, (255 - h) * h / 255, h * h / 255));
    EXPECT_EQ(At(11, 80), GenProgDisplay::SpectrogramColour(0.25f));
    // The cursor band (128, a quarter) over time: a white line at 100 - 25.
    EXPECT_EQ(At(60, 75), kWhite);
    EXPECT_EQ(At(100, 75), kWhite);
    // "<NEXT>" and "<STOP>" on the right.
    EXPECT_GT(CountIn({90, 10, 128, 22}, kWhite), 5);
    EXPECT_GT(CountIn({90, 90, 128, 100}, kWhite), 3);
}

TEST_F(DisplayPixels, EvolverPopulationViewShowsEveryMemberAndAnEmptyProgressBar) {
    auto* evolver = Add<Ctl_GenProg>("GenProg");
    auto* clone = Add("Slider", "Clone");
    ASSERT_NE(evolver, nullptr);
    Wire(clone, "Signal Out", evolver, "Clone");
    ASSERT_TRUE(Build()) << failure_.message;
    ASSERT_EQ(evolver->Scores().size(), 100u);
    Show(*evolver, {128, 100});
    for (int i = 0; i < 3; ++i) {  // <NEXT> three times: the population
        Press(100, 50);
        Release(100, 50);
    }
    ASSERT_EQ(evolver->DisplayMode(), Ctl_GenProg::kShowPopulation);
    display_.idle();
    SavePng("evolver_population");
    // Member 0 is loaded (blue); the others are unscored, the ramp's first entry.
    EXPECT_EQ(At(11, 11), GenProgDisplay::kCurrentMemberColour);
    EXPECT_EQ(At(10 + 4 * 7 + 1, 10 + 4 * 9 + 1), evolver->Ramp(0));
    EXPECT_EQ(At(10 + 4 * 9 + 3, 10 + 4 * 3 + 3), evolver->Ramp(0));
    EXPECT_EQ(At(10 + 4 * 10, 30), Background());
    // No ranking yet: the bar is only its track, with a gap every 10 pixels.
    EXPECT_EQ(At(1, 2), GenProgDisplay::kProgressTrackColour);
    EXPECT_EQ(At(127, 2), GenProgDisplay::kProgressTrackColour);
    EXPECT_EQ(At(120, 2), Background());
    EXPECT_EQ(CountIn({0, 2, 128, 3}, GenProgDisplay::kProgressColour), 0);
}

TEST_F(DisplayPixels, KeyboardShowsTwentyWhiteKeysAndItsBlackKeysInTheUpperHalf) {
    auto* keyboard = Add<Ctl_Keyboard2>("KeyBoard");
    ASSERT_NE(keyboard, nullptr);
    Show(*keyboard, {120, 19});
    SavePng("keyboard");
    std::vector<int> edges;
    for (int x = 0; x < 120; ++x)
        if (At(x, 17) == kBlack)
            edges.push_back(x);
    ASSERT_EQ(edges.size(), 20u);
    EXPECT_EQ(edges[1], 6);
    EXPECT_EQ(edges[19], 114);
    // Black keys 4 pixels wide from x = 4 (C#, under the "T"), none between E and F (x = 16).
    EXPECT_EQ(At(11, 3), kBlack);
    EXPECT_EQ(At(14, 3), kWhite);
    EXPECT_EQ(At(17, 3), kWhite);
    EXPECT_EQ(At(23, 3), kBlack);
    EXPECT_EQ(At(5, 12), kWhite);
    // The latch corner's "T", grey while latch is off.
    EXPECT_GT(CountIn({0, 0, 11, 11}, KeyboardDisplay::kLatchOffColour), 3);
}

TEST_F(DisplayPixels, EvolverErrorViewShowsTheDifferenceInYellow) {
    auto& evolver = Keep<Ctl_GenProg>();
    float* measured = evolver.MeasuredFrames();
    float* reference = evolver.ReferenceFrames();
    for (int k = 0; k < Ctl_GenProg::kFrameFloats; ++k) {
        measured[k] = 0.75f;
        reference[k] = 0.25f;
    }
    Show(evolver, {128, 100});
    Press(100, 50);  // <NEXT>: the Original
    Release(100, 50);
    Press(100, 50);  // <NEXT>: the error
    Release(100, 50);
    display_.idle();
    ASSERT_EQ(evolver.DisplayMode(), Ctl_GenProg::kShowError);
    const auto v = static_cast<uint8_t>(0.5 * 255);
    EXPECT_EQ(At(64, 30), rgb(v, v, 0));
}

}  // namespace
}  // namespace displays_gui_test
