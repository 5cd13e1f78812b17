// "1 KHz Tone": its pin, its samples worked out the way the unit does them (the angle advances
// before the first output), 1 kHz and 5 V peak at several sample rates, and a streaming output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "modules/scripted_source.h"
#include "modules/signal/generators/ug_test_tone.h"
#include "modules/signal_analysis.h"
#include "tests/engine/pin_table.h"

namespace {

using module_test::frequency_by_zero_crossings;
using module_test::module_engine;

// The pin test uses a bare unit, while the two sound tests add one to an engine, attach a sink
// before the start and read the recording afterwards. One of them repeats the unit's angle
// arithmetic and demands equal bits, so a different rounding or wrap would fail it. The other
// measures frequency and peaks only, and so does not depend on that arithmetic.
TEST(TestTonePins, HasOneOutput) {
    const pin_test::pin_row expected[] = {
        {"Signal Out", DR_OUT, DT_AUDIO, "0", "", 0, "Output Signal"},
    };
    ug_test_tone tone;
    std::vector<InterfaceObject> pins;
    tone.describe_plugs(pins);
    pin_test::expect_pins(pins, expected);
    EXPECT_EQ(tone.unit_class_name(), "ug_test_tone");
    EXPECT_NE(dynamic_cast<ug_test_tone*>(tone.create_instance().get()), nullptr);
}

TEST(TestTone, SamplesFollowTheSinglePrecisionAngle) {
    module_engine e(64, 44100.0);
    auto* tone = e.add<ug_test_tone>();
    auto* out = e.sink_of(tone, ug_test_tone::kSignalOutPlug);
    e.start();
    e.run(20000);
    const float step = static_cast<float>(6283.1855f / 44100.0);
    EXPECT_EQ(tone->angle_step(), step);
    // The first sample is already one step into the sine, about 0.071, not 0.
    EXPECT_EQ(out->at(0), static_cast<float>(0.5L * std::sin(static_cast<long double>(step))));
    float angle = 0.0f;
    for (int n = 0; n < 20000; ++n) {
        angle += step;
        const float expected = static_cast<float>(0.5L * std::sin(static_cast<long double>(angle)));
        ASSERT_EQ(out->at(n), expected) << n;
        // Compared in double because 6.2831855f lies slightly above two pi: an angle of exactly
        // that value must still wrap, to 0. In a normal cycle step 45 reaches about 6.411 and
        // leaves 0.128.
        if (static_cast<double>(angle) > 6.283185307179586) {
            angle -= 6.2831855f;
        }
    }
    // Receivers were told that the output streams.
    EXPECT_EQ(out->states().back().state, ST_RUN);
    EXPECT_FALSE(tone->is_sleeping());
}

TEST(TestTone, PlaysOneKilohertzAtFiveVoltsPeakAtEveryRate) {
    for (const double rate : {44100.0, 48000.0, 96000.0}) {
        SCOPED_TRACE(rate);
        module_engine e(64, rate);
        auto* tone = e.add<ug_test_tone>();
        auto* out = e.sink_of(tone, ug_test_tone::kSignalOutPlug);
        e.start();
        const int samples = static_cast<int>(rate);  // one second
        e.run(samples);
        const std::vector<float> x = out->span(0, static_cast<size_t>(samples));
        EXPECT_NEAR(frequency_by_zero_crossings(x, 0, x.size(), rate), 1000.0, 0.01);
        const auto [low, high] = std::minmax_element(x.begin(), x.end());
        // At 44100 Hz ten cycles take 441 different phases, so some sample lies within 1/882 of a
        // cycle of the peak, only about 0.00001 below it.
        EXPECT_NEAR(*high, 0.5f, 1e-4);
        EXPECT_NEAR(*low, -0.5f, 1e-4);
        EXPECT_LE(*high, 0.5f);
    }
}

}  // namespace
