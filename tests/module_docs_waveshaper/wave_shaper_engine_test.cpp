// Wave shapers built from the registry into an engine: a ramp (n x 0.001 at sample n) shaped
// through the default curves to the recorder with exact sample values, an edit of the curve
// reaching the unit at the next block, a program change switching curves at its exact sample,
// and an engine rebuild taking the curve again.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "module_docs/waveshaper/ctl_wave_shape.h"
#include "module_docs/waveshaper/ctl_wave_shape2.h"
#include "engine/lookup_table.h"
#include "modules/signal/filters/ug_wave_shaper.h"
#include "waveshaper_rig.h"

namespace waveshaper_test {
namespace {

using project_test::recorder_unit;

// Entry i of the default point curve, by the straight-segment rule: segment k runs from
// trunc(51.2 (k - 1)) to 51.2 k, output from -5 + (k - 1) V to -5 + k V.
double DiagonalEntry(int i) {
    // Entry 512 continues the line through 510 and 511. Those lie in segment 10, which starts at
    // 460 and spans 52 entries, so the result is 0.5 apart from rounding.
    if (i == 512)
        return 2.0 * DiagonalEntry(511) - DiagonalEntry(510);
    // The search runs downward so that an entry shared by two segments goes to the later one: i =
    // 51 gives k = 2, because trunc(51.2) is 51, while i = 50 falls through to k = 1.
    int k = 10;
    while (k > 1 && i < std::trunc(51.2 * (k - 1)))
        --k;
    const double start = k == 1 ? 0.0 : std::trunc(51.2 * (k - 1));
    // The end keeps its fraction although the start is truncated, so segment 2 is 102.4 - 51 =
    // 51.4 entries long and its slope is slightly flatter than the ideal diagonal.
    const double end = 51.2 * k;
    const double y0 = 100.0 - 10.0 * (k - 1);
    const double y = y0 + (i - start) / (end - start) * -10.0;
    // Display y counts downward from +5 V at 0 to -5 V at 100; y = 90 becomes -0.4 in sample
    // units.
    return static_cast<float>((50.0 - y) * 0.01);
}

double SineEntry(int i) {
    // Entries 0 to 512 cover -5 V to +5 V. The formula's factor of 5 V becomes 0.5 below, at 0.1
    // per volt.
    const double x = (i / 512.0 - 0.5) * 10.0;
    return static_cast<float>(0.5 * std::sin(x / M_PI));
}

// The unit's linear reading of a curve at a ramp sample.
template <class Entry>
double Shaped(Entry entry, sample_time n) {
    const float input = static_cast<float>(n) * 0.001f;
    const float p = (input + 0.5f) * 512.0f;
    // Inputs of 0.5 and above stop at entry 512, which also keeps j + 1 from reaching 513. There
    // is no lower clamp: n must not be negative, so p starts at 256.
    if (p >= 512.0f)
        return static_cast<float>(entry(512));
    const int j = static_cast<int>(p);
    const float f = p - static_cast<float>(j);
    const auto a = static_cast<float>(entry(j));
    const auto b = static_cast<float>(entry(j + 1));
    return a + f * (b - a);
}

class WaveShaperEngine : public WaveShaperProject {
protected:
    // The type string must name the module whose document class is Shaper. Each call adds another
    // ramp and recorder, and recorder_ then refers to the newest.
    template <class Shaper>
    Shaper* MakeProject(std::string_view type) {
        auto* ramp = Add("1 KHz Tone", "Ramp");
        auto* shaper = Add<Shaper>(type, "Shape");
        recorder_ = Add("Audio Out", "Recorder");
        Wire(ramp, "Out", shaper, "Signal In");
        Wire(shaper, "Signal Out", recorder_, "In");
        return shaper;
    }
    // Valid only after Build has succeeded, since recorder_ is the document module and the samples
    // belong to its unit.
    const std::vector<float>& Samples() { return UnitOf<recorder_unit>(recorder_)->samples_; }

    CUG* recorder_ = nullptr;
};

TEST_F(WaveShaperEngine, ThePointShaperShapesThroughItsDefaultDiagonal) {
    auto* shaper = MakeProject<Ctl_WaveShape>("WaveShaper");
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock * 12);
    auto* unit = UnitOf<ug_wave_shaper>(shaper);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->curve_data(), nullptr);
    EXPECT_EQ(unit->curve_table()->size(), 514);
    // Guards the indexing below, which reaches sample 700.
    ASSERT_EQ(Samples().size(), static_cast<size_t>(kBlock * 12));
    for (sample_time n : {0, 1, 63, 64, 100, 333, 499, 500, 700})
        EXPECT_FLOAT_EQ(Samples()[static_cast<size_t>(n)], Shaped(DiagonalEntry, n)) << n;
    // Input 0 lands exactly on entry 256, the start of segment 6 where y is 50, so exact equality
    // holds.
    EXPECT_EQ(Samples()[0], 0.0f);
    // Input 0.1 gives p = 307.2. Entry 307 is 0.1 and entry 308 about 0.1019455; a fifth of the
    // way between them is 0.1003891.
    EXPECT_NEAR(Samples()[100], 0.1003891, 1e-6);
    EXPECT_NEAR(Samples()[700], 0.5, 1e-6);  // +5 V and above: entry 512
}

TEST_F(WaveShaperEngine, TheFormulaShaperShapesThroughItsDefaultSine) {
    MakeProject<Ctl_WaveShape2>("WaveShaper2");
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock * 12);
    ASSERT_EQ(Samples().size(), static_cast<size_t>(kBlock * 12));
    for (sample_time n : {0, 1, 64, 100, 250, 499, 500, 701})
        EXPECT_FLOAT_EQ(Samples()[static_cast<size_t>(n)], Shaped(SineEntry, n)) << n;
    EXPECT_NEAR(Samples()[500], 0.5 * std::sin(5.0 / M_PI), 1e-6);
}

TEST_F(WaveShaperEngine, AnEditReachesTheUnitAtTheNextBlock) {
    auto* shaper = MakeProject<Ctl_WaveShape2>("WaveShaper2");
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock * 2);
    // Program -1 means the current one. The edit falls between two runs, so sample kBlock * 2 is
    // the first that can show it.
    shaper->SetProgramText(-1, "x / 2");
    Run(kBlock * 2);
    // x / 2 in volts, times 0.1 per volt, reduces to half the input in sample units.
    const auto identity_half = [](int i) { return static_cast<float>((i / 512.0 - 0.5) * 0.5); };
    EXPECT_FLOAT_EQ(Samples()[kBlock * 2 - 1], Shaped(SineEntry, kBlock * 2 - 1));
    EXPECT_FLOAT_EQ(Samples()[kBlock * 2], Shaped(identity_half, kBlock * 2));
    // Interpolating a straight line adds no error, so the output is compared with half the ramp
    // directly; this needs the ramp to be still within the table's range.
    EXPECT_NEAR(Samples()[kBlock * 4 - 1], (kBlock * 4 - 1) * 0.001 / 2, 1e-6);
}

TEST_F(WaveShaperEngine, AProgramChangeSwitchesTheCurveAtItsExactSample) {
    // Program 0 stays current and keeps its default diagonal; only program 3 is given a flat
    // curve.
    auto* shaper = MakeProject<Ctl_WaveShape>("WaveShaper");
    // Program 3: flat at +2 V.
    shaper->SetProgramText(3,
                           "(-5.0,2.0)(-4.0,2.0)(-3.0,2.0)(-2.0,2.0)(-1.0,2.0)(0.0,2.0)"
                           "(1.0,2.0)(2.0,2.0)(3.0,2.0)(4.0,2.0)(5.0,2.0)");
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock);
    auto* unit = UnitOf<ug_wave_shaper>(shaper);
    ASSERT_NE(unit, nullptr);
    // The offset of 29 puts the change inside a block, so a switch made only at block edges would
    // fail the checks on either side of it.
    const sample_time at = master_->Clock() + 29;
    unit->queue_program_change(at, 3);
    Run(kBlock * 2);
    const auto index = static_cast<size_t>(at);
    ASSERT_GT(Samples().size(), index + 1);
    EXPECT_FLOAT_EQ(Samples()[index - 1], Shaped(DiagonalEntry, at - 1));
    // At +2 V the display y is 30, and (50 - 30) x 0.01 = 0.2 whatever the ramp's value.
    EXPECT_FLOAT_EQ(Samples()[index], 0.2f);
    EXPECT_FLOAT_EQ(Samples().back(), 0.2f);
    // And back to program 0's diagonal.
    const sample_time back = master_->Clock() + 5;
    unit->queue_program_change(back, 0);
    Run(kBlock);
    EXPECT_FLOAT_EQ(Samples()[static_cast<size_t>(back) - 1], 0.2f);
    EXPECT_FLOAT_EQ(Samples()[static_cast<size_t>(back)], Shaped(DiagonalEntry, back));
}

TEST_F(WaveShaperEngine, EachShaperIsBoundToATableNamedAfterItAsSoonAsItsUnitIsMade) {
    auto* first = MakeProject<Ctl_WaveShape>("WaveShaper");
    // Added by hand and wired to the existing ramp, because a second MakeProject call would
    // replace recorder_. Its output stays unwired.
    auto* second = Add<Ctl_WaveShape2>("WaveShaper2", "Second");
    auto* ramp = Titled("Ramp");
    Wire(ramp, "Out", second, "Signal In");
    ASSERT_TRUE(Build()) << failure_.message;
    auto* one = UnitOf<ug_wave_shaper>(first);
    auto* two = UnitOf<ug_wave_shaper>(second);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // Bound before the engine ran a block.
    ASSERT_NE(one->curve_table(), nullptr);
    ASSERT_NE(two->curve_table(), nullptr);
    EXPECT_NE(one->curve_table(), two->curve_table());
    // The name is derived from the document module's address, so looking it up in the registry
    // must return the very table the unit holds.
    EXPECT_EQ(one->curve_table(),
              tables_.float_table(
                  ug_wave_shaper::curve_table_name(reinterpret_cast<uintptr_t>(one->module())),
                  kNoRateKey));
    Run(kBlock);
    EXPECT_FLOAT_EQ(one->curve_data()[0], -0.5f);
    // The sine starts at about -0.49989, close to the diagonal's -0.5 but far enough apart for the
    // float comparison to tell the two curves from each other.
    EXPECT_FLOAT_EQ(two->curve_data()[0], static_cast<float>(SineEntry(0)));
}

TEST_F(WaveShaperEngine, ARebuiltEngineTakesTheCurveAgain) {
    auto* shaper = MakeProject<Ctl_WaveShape2>("WaveShaper2");
    // Set once and not repeated before the second Build, so the new engine has to take it from the
    // document. The default sine would give about 0.1565 at sample 100 instead of 0.1.
    shaper->SetProgramText(-1, "x");
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock * 2);
    EXPECT_NEAR(Samples()[100], 0.1, 1e-6);
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock * 2);
    EXPECT_NEAR(Samples()[100], 0.1, 1e-6);
    EXPECT_NEAR(Samples()[0], 0.0, 1e-6);
}

}  // namespace
}  // namespace waveshaper_test
