// The spectrum and frequency-response displays: what they start with, their axis labels, and an
// analysis reaching the spectrum arrays.
#include <cmath>

#include "module_docs/displays/ctl_freq_an.h"
#include "module_docs/displays/ctl_freq_resp.h"
#include "modules/control/panel/ug_freq_anal.h"
#include "tests/module_docs_displays/displays_rig.h"

namespace {

using displays_test::DisplaysProject;

TEST(SpectrumDisplay, FormatsFrequencyLabelsInHertzOrKilohertz) {
    // From 1000 up the label is in thousands with at most one decimal, and a zero decimal is
    // dropped: 1000 gives "1k", while 1050 is 1.05 thousand and rounds to "1.1k". 999 stays below
    // the switch and is printed whole.
    const struct {
        double hertz;
        const char* text;
    } cases[] = {{20000, "20k"}, {1500, "1.5k"}, {1000, "1k"}, {19000, "19k"},
                 {999, "999"},   {900, "900"},   {20, "20"},   {1050, "1.1k"}};
    for (const auto& c : cases)
        EXPECT_EQ(Ctl_FreqAn::FormatFrequency(c.hertz), c.text) << c.hertz;
}

// -100 is the value both arrays are filled with, which lets the engine test below tell written
// entries from untouched ones.
TEST(SpectrumDisplay, StartsSilentInBothArrays) {
    Ctl_FreqAn display;
    for (int i = 0; i < Ctl_FreqAn::kLinearBins; ++i)
        ASSERT_EQ(display.LinearSpectrum()[i], -100.0f) << i;
    for (int i = 0; i < Ctl_FreqAn::kLogBins; ++i)
        ASSERT_EQ(display.LogSpectrum()[i], -100.0f) << i;
}

TEST(ResponseDisplay, StartsWithTenFlatCurvesAtTheBottom) {
    Ctl_FreqResp display;
    // Height takes the point first and the curve second.
    for (int j = 0; j < Ctl_FreqResp::kPoints; ++j) {
        for (int c = 0; c < Ctl_FreqResp::kCurves; ++c)
            ASSERT_EQ(display.Height(j, c), 0) << j << " " << c;
    }
}

class SpectrumEngine : public DisplaysProject {};

TEST_F(SpectrumEngine, TheFrequencyScalePlugChoosesTheAxis) {
    auto* display = Add<Ctl_FreqAn>("Freq Analyser");
    ASSERT_NE(display, nullptr);
    EXPECT_FALSE(display->IsLinearScale());  // the plug starts at "1": logarithmic
    Plug(display, "Frequency Scale")->SetValueText("0");
    EXPECT_TRUE(display->IsLinearScale());
}

TEST_F(SpectrumEngine, AnAnalysisOfASteadyInputFillsTheSpectrumArrays) {
    auto* display = Add<Ctl_FreqAn>("Freq Analyser");
    ASSERT_NE(display, nullptr);
    // With no wire, the plug's own value feeds the unit, which gives a constant input without a
    // source module.
    Plug(display, "Signal in")->SetValueText("5");
    ASSERT_TRUE(Build()) << failure_.message;
    auto* unit = UnitOf<ug_freq_anal>(display);
    ASSERT_NE(unit, nullptr);
    // Three capture lengths leave room for at least one full capture and its analysis; the check
    // below asks for no exact number.
    Run(3 * ug_freq_anal::kCaptureLength);
    ASSERT_GE(unit->analyses(), 1);
    const float* linear = display->LinearSpectrum();
    // A steady 5 V input puts its energy at 0 Hz: the lowest bin stands far above the middle.
    EXPECT_TRUE(std::isfinite(linear[0]));
    EXPECT_NE(linear[0], -100.0f);
    EXPECT_GT(linear[0], linear[256] + 40.0f);
    // Only the first kSpectrumLength entries are filled by the unit, so the finite check stops
    // there and the next loop covers the rest.
    for (int i = 0; i < ug_freq_anal::kSpectrumLength; ++i)
        ASSERT_TRUE(std::isfinite(linear[i])) << i;
    // The upper half (above half the sample rate) is never written.
    for (int i = ug_freq_anal::kSpectrumLength; i < Ctl_FreqAn::kLinearBins; ++i)
        ASSERT_EQ(linear[i], -100.0f) << i;
    // Counts the bands that have left their starting value. Unlike the linear array, the
    // logarithmic one has to be filled to its end.
    int written_bands = 0;
    for (int i = 0; i < Ctl_FreqAn::kLogBins; ++i)
        written_bands += display->LogSpectrum()[i] != -100.0f ? 1 : 0;
    EXPECT_EQ(written_bands, Ctl_FreqAn::kLogBins);
}

// Nothing is run after the build, so the curve still has its starting height of 0.
TEST_F(SpectrumEngine, AResponseTestModuleBuildsWithItsDisplay) {
    auto* display = Add<Ctl_FreqResp>("Freq Response Test");
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(Build()) << failure_.message;
    EXPECT_EQ(display->Height(0, 0), 0);
}

}  // namespace
