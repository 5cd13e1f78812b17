// "Clipper" and "Comparator" on a running engine: their results at worked example values
// with static and streaming inputs, the routine each combination selects, settings that take
// effect while everything rests, and sleeping one engine block after the last change.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "math_test_rig.h"
#include "modules/signal/math/ug_clipper.h"
#include "modules/signal/math/ug_comparator.h"

namespace {

using math_test::kBlock;
using math_test::routine;
using math_test::unit_rig;
using module_test::module_engine;
using module_test::sample_sink;

// Drives the signal alone, so both limits stay at their defaults of 5 V and -2 V.
unit_rig<ug_clipper> clipper_rig() {
    return unit_rig<ug_clipper>({ug_clipper::kSignalPlug}, ug_clipper::kOutputPlug);
}

// The order of this list gives the indexes the tests use: in[0] is the signal, in[1] the upper
// limit and in[2] the lower one.
unit_rig<ug_clipper> clipper_rig_with_limits() {
    return unit_rig<ug_clipper>(
        {ug_clipper::kSignalPlug, ug_clipper::kHiLimitPlug, ug_clipper::kLoLimitPlug},
        ug_clipper::kOutputPlug);
}

TEST(Clipper, AtItsDefaultsLimitsToFiveAndMinusTwoVolts) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct clip_case {
        float in;
        float out;
    };
    // Samples are tenths of a volt value, so 0.8 is 8 V and is cut to 5 V. The limit itself passes
    // unchanged, and a NaN comes out as a NaN, not as one of the limits.
    const clip_case cases[] = {{0.8f, 0.5f},   {0.5f, 0.5f},   {0.3f, 0.3f},
                               {-0.2f, -0.2f}, {-0.9f, -0.2f}, {nan, nan}};
    for (bool streams : {false, true}) {
        for (const clip_case& c : cases) {
            SCOPED_TRACE(std::to_string(c.in) + (streams ? " streaming" : " static"));
            auto rig = clipper_rig();
            rig.set(0, 0, c.in, streams);
            rig.start();
            rig.run(2 * kBlock);
            for (sample_time t = 0; t < 2 * kBlock; t += 9) {
                // A NaN is not equal even to itself, so it needs its own check.
                if (std::isnan(c.out)) {
                    ASSERT_TRUE(std::isnan(rig.out->at(t))) << t;
                } else {
                    ASSERT_EQ(rig.out->at(t), c.out) << t;
                }
            }
            // The state passed on follows the input's state, not its values: a streaming input
            // that stays constant still gives a running output.
            EXPECT_EQ(rig.last_state(), streams ? ST_RUN : ST_ONE_OFF);
        }
    }
}

TEST(Clipper, CrossedLimitsGiveTheUpperAboveItAndTheLowerOtherwise) {
    // "Hi Limit" 1 V, "Lo Limit" 3 V.
    EXPECT_EQ(ug_clipper::clip(0.5f, 0.1f, 0.3f), 0.1f);
    // 2 V lies above the upper limit of 1 V and below the lower limit of 3 V at once; the upper
    // limit wins.
    EXPECT_EQ(ug_clipper::clip(0.2f, 0.1f, 0.3f), 0.1f);
    // Exactly at the upper limit does not count as above it, so the lower limit takes over and
    // gives 3 V.
    EXPECT_EQ(ug_clipper::clip(0.1f, 0.1f, 0.3f), 0.3f);
    EXPECT_EQ(ug_clipper::clip(-0.4f, 0.1f, 0.3f), 0.3f);

    auto rig = clipper_rig_with_limits();
    rig.in[0]->stream(0, math_test::ramp(-0.5f, 0.01f));  // -5 V rising 0.1 V per sample
    rig.set(1, 0, 0.1f);
    rig.set(2, 0, 0.3f);
    rig.start();
    rig.run(2 * kBlock);
    for (sample_time t = 0; t < 2 * kBlock; ++t) {
        // The output jumps near sample 60, where -0.5 + 0.01 * 60 reaches 0.1. The expected x has
        // to round as the ramp does there, or the jump would be expected one sample off.
        const float x = -0.5f + 0.01f * static_cast<float>(t);
        ASSERT_EQ(rig.out->at(t), x > 0.1f ? 0.1f : 0.3f) << t;
    }
}

TEST(Clipper, StreamingLimitsAreReadPerSample) {
    auto rig = clipper_rig_with_limits();
    rig.set(0, 0, 0.4f);
    // One streaming limit is enough to select the streaming routine, even with the signal and the
    // other limit static. The limit climbs 0.005 per sample and passes the signal's 0.4 near
    // sample 80, so both outcomes occur.
    rig.in[1]->stream(0, math_test::ramp(0.0f, 0.005f));
    rig.set(2, 0, -0.1f);
    rig.start();
    rig.run(2 * kBlock);
    EXPECT_EQ(rig.unit->current_process_routine(), routine(&ug_clipper::sub_process_streaming));
    for (sample_time t = 0; t < 2 * kBlock; ++t) {
        const float hi = 0.005f * static_cast<float>(t);
        ASSERT_EQ(rig.out->at(t), 0.4f > hi ? hi : 0.4f) << t;
    }
}

TEST(Clipper, StaticInputsSleepOneEngineBlockAfterTheirChange) {
    auto rig = clipper_rig();
    rig.in[0]->stream(0, math_test::ramp(0.0f, 0.001f));
    // The ramp ends at sample 70, in the middle of the run, and the input rests at 0.9 from there.
    rig.set(0, 70, 0.9f);
    rig.start();
    // Stops exactly one engine block after the change: the unit has filled its output with the
    // settled value and is idle, and the following run finds it asleep.
    rig.run(70 + kBlock);
    EXPECT_EQ(rig.unit->current_process_routine(), routine(&ug_base::process_idle));
    rig.run(kBlock);
    EXPECT_TRUE(rig.unit->is_sleeping());
    EXPECT_EQ(rig.changes(), (std::vector<sample_sink::told>{{70, ST_ONE_OFF}}));
    // The last ramp sample, 69 * 0.001, is below the limit and passes unclipped. Sample 70 already
    // holds the clipped 0.9, so the change takes effect neither early nor late.
    EXPECT_FLOAT_EQ(rig.out->at(69), 0.069f);
    for (sample_time t = 70; t < 70 + 2 * kBlock; ++t) {
        ASSERT_EQ(rig.out->at(t), 0.5f) << t;
    }
}

// A is in[0] and B is in[1]. The two output values are parameters, not signals, and stay at 5 V
// and -5 V unless a test sets them.
unit_rig<ug_comparator> comparator_rig() {
    return unit_rig<ug_comparator>({ug_comparator::kInputAPlug, ug_comparator::kInputBPlug},
                                   ug_comparator::kOutputPlug);
}

TEST(Comparator, GivesHiOutValOnlyWhileAIsAboveB) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct compare_case {
        float a;
        float b;
        float out;
    };
    // The comparison is strict, so equality gives the low value, and a NaN on either side does too
    // because comparing with it is false.
    const compare_case cases[] = {
        {0.8f, 0.8f, -0.5f},  // the defaults: equal inputs give the low value
        {0.3f, 0.2f, 0.5f},  {0.2f, 0.3f, -0.5f}, {-0.1f, -0.2f, 0.5f},
        {nan, 0.2f, -0.5f},  {0.2f, nan, -0.5f},
    };
    struct states {
        bool a;
        bool b;
        ug_base::process_routine routine;
    };
    // Each mix of static and streaming inputs has its own routine, named after the input that
    // rests. With both at rest the unit ends up idle after writing its output once.
    const states combinations[] = {
        {false, false, routine(&ug_base::process_idle)},
        {true, false, routine(&ug_comparator::sub_process_b_static)},
        {false, true, routine(&ug_comparator::sub_process_a_static)},
        {true, true, routine(&ug_comparator::sub_process_both_streaming)},
    };
    // All six input pairs run through all four combinations, because every routine must agree on
    // the result, including equality and NaN.
    for (const states& s : combinations) {
        for (const compare_case& c : cases) {
            SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b) +
                         (s.a ? " A streams" : "") + (s.b ? " B streams" : ""));
            auto rig = comparator_rig();
            rig.set(0, 0, c.a, s.a);
            rig.set(1, 0, c.b, s.b);
            rig.start();
            rig.run(3 * kBlock);
            EXPECT_EQ(rig.unit->current_process_routine(), s.routine);
            // One streaming input makes the output running, although the values in this table
            // never change.
            EXPECT_EQ(rig.last_state(), s.a || s.b ? ST_RUN : ST_ONE_OFF);
            for (sample_time t = 0; t < 3 * kBlock; t += 11) {
                ASSERT_EQ(rig.out->at(t), c.out) << t;
            }
        }
    }
}

TEST(Comparator, TheOutputValuesAreVoltsAndTakeEffectWhileTheInputsRest) {
    auto rig = comparator_rig();
    rig.set(0, 0, 0.3f);
    rig.set(1, 0, 0.1f);
    // Given in volts: 2.5 appears as the sample 0.25, since A at 3 V is above B at 1 V.
    module_engine::set_value(rig.unit, ug_comparator::kHiOutValPlug, "2.5");
    module_engine::set_value(rig.unit, ug_comparator::kLoOutValPlug, "0");
    rig.start();
    rig.run(4 * kBlock);
    EXPECT_TRUE(rig.unit->is_sleeping());
    EXPECT_EQ(rig.out->at(10), 0.25f);
    // A new high value while asleep: written again and announced at the next host block.
    module_engine::set_value(rig.unit, ug_comparator::kHiOutValPlug, "-7");
    rig.run(4 * kBlock);
    EXPECT_DOUBLE_EQ(rig.unit->high_volts(), -7.0);
    // One announcement at the sample where the second run begins; the first output is not in this
    // list.
    EXPECT_EQ(rig.changes(), (std::vector<sample_sink::told>{{4 * kBlock, ST_ONE_OFF}}));
    for (sample_time t = 4 * kBlock; t < 8 * kBlock; ++t) {
        ASSERT_FLOAT_EQ(rig.out->at(t), -0.7f) << t;
    }
    EXPECT_TRUE(rig.unit->is_sleeping());
}

TEST(Comparator, AStreamingInputIsComparedAtEverySample) {
    auto rig = comparator_rig();
    // At 0.1 radians per sample the sine repeats about every 63 samples and crosses 0.5 twice in
    // each turn. The expected value uses the same expression, so samples close to the threshold
    // fall on the same side.
    rig.in[0]->stream(0, [](sample_time t) { return std::sin(0.1f * static_cast<float>(t)); });
    rig.set(1, 0, 0.5f);
    rig.start();
    rig.run(3 * kBlock);
    for (sample_time t = 0; t < 3 * kBlock; ++t) {
        ASSERT_EQ(rig.out->at(t), std::sin(0.1f * static_cast<float>(t)) > 0.5f ? 0.5f : -0.5f)
            << t;
    }
}

}  // namespace
