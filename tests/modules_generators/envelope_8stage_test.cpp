// "8 Stage Env" on a running engine: its pins, the default shape, the sustain and end choices
// (no hold, "None", a single segment, choices out of range), the hard stop's rest at the end
// segment's level, and segments whose level input streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "modules/signal/generators/ug_8_stage.h"
#include "modules/signal/generators/ug_envelope.h"
#include "tests/modules_generators/envelope_test_rig.h"

namespace {

using envelope_test::envelope_rig;
using envelope_test::kSampleRate;
using envelope_test::kVolt;
using envelope_test::increment;
using envelope_test::ramp_samples;
using Rig = envelope_rig<ug_8_stage>;

// Sample at which the gate goes high. Segment 0 takes its first step on this very sample, and the
// 100 samples before it show the envelope at rest.
constexpr sample_time kRise = 100;

// Sets both inputs of one segment in volts, while outputs are read with 10 V as 1.0. The tests
// call it after apply_defaults, so these values replace the pin defaults.
void set_segment(Rig& rig, int segment, double rate_volts, double level_volts) {
    rig.set_value(ug_8_stage::rate_plug_index(segment), rate_volts);
    rig.set_value(ug_8_stage::level_plug_index(segment), level_volts);
}

TEST(EightStagePins, AreDescribedInPinOrder) {
    const char* rate_defaults[] = {"2", "5", "6", "3", "6", "6", "6", "6"};
    const char* level_defaults[] = {"10", "6", "8", "2", "0", "0", "0", "0"};
    ug_8_stage envelope;
    std::vector<InterfaceObject> pins;
    envelope.describe_plugs(pins);
    // An assertion rather than an expectation, because the checks below index up to pin 20. The
    // total is the gate, 8 x 2 segment pins and 4 more.
    ASSERT_EQ(pins.size(), 21u);

    // Compares one pin field by field; the trace puts the pin's name into a failure, which would
    // otherwise show only the shared lambda's lines.
    auto expect_pin = [&](size_t i, const std::string& name, int direction, int type,
                          const std::string& default_text, const std::string& choices,
                          uint32_t flags, const std::string& description) {
        SCOPED_TRACE(name);
        EXPECT_EQ(pins[i].Name(), name);
        EXPECT_EQ(pins[i].Direction(), direction);
        EXPECT_EQ(pins[i].Datatype(), type);
        EXPECT_EQ(pins[i].DefaultText(), default_text);
        EXPECT_EQ(pins[i].ChoiceText(), choices);
        EXPECT_EQ(pins[i].Flags(), flags);
        EXPECT_EQ(pins[i].Description(), description);
    };
    expect_pin(0, "Gate", DR_IN, DT_AUDIO, "1", "", 0x1,
               "Triggers the Attack phase when greater then 0 V ");
    // Rate and level alternate after the gate, so segment s owns pins 2s + 1 and 2s + 2: segment 3
    // has 7 and 8, and segment 7 ends at 16.
    for (int s = 0; s < 8; ++s) {
        expect_pin(static_cast<size_t>(2 * s + 1), "Rate " + std::to_string(s), DR_IN, DT_AUDIO,
                   rate_defaults[s], "", 0x1, "Segment rate ( 0 - fastest, 10 - slowest )");
        expect_pin(static_cast<size_t>(2 * s + 2), "Level " + std::to_string(s), DR_IN, DT_AUDIO,
                   level_defaults[s], "", 0x1, "End level    (0 - 10V)");
    }
    expect_pin(17, "Overall Level", DR_IN, DT_AUDIO, "10", "", 0x1,
               "Controls the overall output level.  Handy for adding Velocity sensitivity");
    expect_pin(18, "Signal Out", DR_OUT, DT_AUDIO, "0", "", 0x0, "");
    // "None" carries the number 10, outside 0 to 7, so every other choice number is the segment
    // number itself.
    expect_pin(19, "Sus Seg", DR_IN, DT_ENUM, "2", "None=10,0=0,1,2,3,4,5,6,7", 0x0,
               "Which segment to 'hold' at until key is released");
    expect_pin(20, "End Seg", DR_IN, DT_ENUM, "4", "range 0,7", 0x0,
               "Which segment to stop at, subsequent segments are ignored.");
    // The choices write the engine's own fields.
    EXPECT_EQ(*static_cast<int16_t*>(pins[19].ValuePointer()), envelope.sustain_segment());
    // The pointer is untyped and read as int16_t here, so the field behind the pin has to keep
    // that width.
    EXPECT_EQ(*static_cast<int16_t*>(pins[20].ValuePointer()), envelope.end_segment());
    EXPECT_EQ(ug_8_stage::kTypeName, "8 Stage Env");
    EXPECT_EQ(ug_8_stage::kModuleId, 50);
}

// Follows the whole default cycle: segments 0 to 2 run into the hold at segment 2, and the gate's
// fall releases segments 3 and 4.
TEST(EightStage, DefaultShapeRunsTenSixEightHoldThenTwoAndZero) {
    Rig rig;
    const sample_time fall = 20000;
    rig.gate(kRise, fall);
    rig.apply_defaults();
    rig.start();
    // The release needs 2083 + 5556 = 7639 samples, so 9000 leaves a tail in which the final rest
    // can be seen.
    rig.render(fall + 9000);

    // Each entry is start level, target and rate in volts. One more volt of rate doubles the time:
    // the full range takes about 434.08 samples at 0 V, so 0.4 of it at 5 V takes 0.4 x 434.08 x
    // 32 = 5556.
    const int lengths[] = {
        ramp_samples(0.0f, 1.0f, 2.0f),           ramp_samples(1.0f, 6 * kVolt, 5.0f),
        ramp_samples(6 * kVolt, 8 * kVolt, 6.0f), ramp_samples(8 * kVolt, 2 * kVolt, 3.0f),
        ramp_samples(2 * kVolt, 0.0f, 6.0f),
    };
    EXPECT_EQ(lengths[0], 1736);
    EXPECT_EQ(lengths[1], 5556);
    EXPECT_EQ(lengths[2], 5556);
    EXPECT_EQ(lengths[3], 2083);
    EXPECT_EQ(lengths[4], 5556);

    // A ramp of n samples starting at s is on its target at s + n - 1: the first one ends at 100 +
    // 1736 - 1 = 1835. The levels are compared exactly because a ramp finishes on the target
    // itself, not on an accumulated sum.
    sample_time t = kRise + lengths[0];
    EXPECT_EQ(rig.out(t - 1), 1.0f);
    t += lengths[1];
    EXPECT_EQ(rig.out(t - 1), 6 * kVolt);
    t += lengths[2];
    EXPECT_EQ(rig.out(t - 1), 8 * kVolt);
    EXPECT_EQ(rig.next_change(t), fall);  // holds at segment 2
    t = fall + lengths[3];
    EXPECT_EQ(rig.out(t - 1), 2 * kVolt);
    t += lengths[4];
    EXPECT_EQ(rig.out(t - 1), 0.0f);
    // -1 means that the output does not change again before the end of the rendering.
    EXPECT_EQ(rig.next_change(t), -1);
    EXPECT_EQ(rig.envelope()->current_segment(), 4);
    EXPECT_TRUE(rig.envelope()->is_sleeping());
}

TEST(EightStage, GateFallBeforeTheSustainJumpsToTheEndSegment) {
    Rig rig;
    // Segment 1 starts at 1836, so 100 of its samples are out before the fall at 1936.
    const sample_time fall = kRise + 1736 + 100;  // during segment 1
    rig.gate(kRise, fall);
    rig.apply_defaults();
    rig.start();
    rig.render(fall + 30000);
    // Segment 1 falls from 10 V at the 5 V rate, so 100 steps bring it to about 0.9928. The
    // release starts from there, not from segment 1's target, and takes about 27581 samples,
    // within the 30000 rendered.
    const float level = 1.0f - increment(5.0f) * 100.0f;
    const int end = ramp_samples(level, 0.0f, 6.0f);  // segment 4: to 0 V at 6 V
    // The tolerance covers rounding, since the engine adds up steps where the test multiplies
    // once.
    EXPECT_NEAR(rig.out(fall - 1), level, 1e-6);
    EXPECT_NEAR(rig.out(fall), level - increment(6.0f), 1e-6);
    EXPECT_EQ(rig.out(fall + end - 1), 0.0f);
    EXPECT_EQ(rig.next_change(fall + end), -1);
}

// A sustain choice that must never hold, with the name that gtest appends to the test.
struct no_hold_case {
    const char* name;
    int sustain;
};

// Runs the same body for a sustain segment past the end segment and for "None"; both must give the
// same output.
class EightStageNoHoldTest : public ::testing::TestWithParam<no_hold_case> {};

TEST_P(EightStageNoHoldTest, RunsThroughToTheEndSegmentWhileTheGateIsHigh) {
    Rig rig;
    rig.gate(kRise);
    rig.apply_defaults();
    rig.set_value(ug_8_stage::kSustainSegmentPlug, GetParam().sustain);
    rig.set_value(ug_8_stage::kEndSegmentPlug, 3);
    for (int s = 0; s < 4; ++s) {
        // Four different levels, so each value read below identifies the segment that has just
        // ended.
        set_segment(rig, s, 0, 10 - 2 * s);  // 10, 8, 6, 4 V, each at 0 V
    }
    rig.start();
    rig.render(4000);
    // Until the gate rises it rests at the end segment's level.
    EXPECT_EQ(rig.out(kRise - 1), 4 * kVolt);
    // The first ramp starts at the 4 V resting level, not at zero: 0.6 x 434.08 gives 260 samples,
    // and the last segment ends at 100 + 260 + 3 x 86 = 618. Fractions are dropped, as in 86.8 to
    // 86.
    const int lengths[] = {ramp_samples(4 * kVolt, 1.0f, 0.0f), ramp_samples(1.0f, 8 * kVolt, 0.0f),
                           ramp_samples(8 * kVolt, 6 * kVolt, 0.0f),
                           ramp_samples(6 * kVolt, 4 * kVolt, 0.0f)};
    EXPECT_EQ(lengths[1], 86);  // 0.2 x 434.08
    const float levels[] = {1.0f, 8 * kVolt, 6 * kVolt, 4 * kVolt};
    sample_time t = kRise;
    for (int s = 0; s < 4; ++s) {
        t += lengths[s];
        EXPECT_EQ(rig.out(t - 1), levels[s]) << s;
    }
    EXPECT_EQ(rig.next_change(t), -1);
    EXPECT_EQ(rig.envelope()->current_segment(), 3);
}

// gtest accepts only letters, digits and underscores in these names, and they must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Sustains, EightStageNoHoldTest,
                         ::testing::Values(no_hold_case{"AfterTheEnd", 5},
                                           no_hold_case{"None", ug_8_stage::kNoSustain}),
                         [](const auto& info) { return std::string(info.param.name); });

// The default sustain segment, 2, lies beyond end segment 0, so no hold comes into play.
TEST(EightStage, EndSegmentZeroRestsAtLevelZeroWhateverTheGate) {
    Rig rig;
    rig.gate(kRise, 3000);
    rig.apply_defaults();
    rig.set_value(ug_8_stage::kEndSegmentPlug, 0);
    set_segment(rig, 0, 0, 7);
    rig.start();
    rig.render(5000);
    // Resting in segment 0 means holding its level; rise and fall re-run it in one sample.
    for (sample_time t = 0; t < 5000; ++t) {
        ASSERT_EQ(rig.out(t), 7 * kVolt) << t;
    }
    EXPECT_EQ(rig.envelope()->current_segment(), 0);
    EXPECT_TRUE(rig.envelope()->is_sleeping());
}

// A choice above 7 ends at segment 7 and a negative one at segment 0; the in-range 7 is the
// control case.
TEST(EightStage, EndSegmentOutOfRangeStaysWithinTheEightSegments) {
    struct {
        int end_choice;
        int end_used;
    } const cases[] = {{12, 7}, {-3, 0}, {7, 7}};
    for (const auto& c : cases) {
        Rig rig;
        rig.gate(kRise);
        rig.apply_defaults();
        rig.set_value(ug_8_stage::kSustainSegmentPlug, ug_8_stage::kNoSustain);
        rig.set_value(ug_8_stage::kEndSegmentPlug, c.end_choice);
        for (int s = 0; s < 8; ++s) {
            // Segment s ends at s + 1 volts, so the final output alone tells where the envelope
            // stopped: 8 V for choice 12, 1 V for choice -3.
            set_segment(rig, s, 0, s + 1);  // 1 V, 2 V ... 8 V, each at 0 V
        }
        rig.start();
        rig.render(4000);
        EXPECT_EQ(rig.envelope()->end_segment(), c.end_used) << c.end_choice;
        EXPECT_EQ(rig.envelope()->current_segment(), c.end_used) << c.end_choice;
        EXPECT_EQ(rig.out(3999), static_cast<float>(c.end_used + 1) * kVolt) << c.end_choice;
    }
}

TEST(EightStage, HardStopFadesOutThenRestsAtTheEndSegmentsLevel) {
    Rig rig;
    const sample_time stop = 14000;  // holding at segment 2 (8 V)
    rig.gate(kRise);
    rig.apply_defaults();
    // Segment 4 is the default end segment. A level other than 0 V separates the rest after the
    // stop from the silence at the end of the fade.
    rig.set_value(ug_8_stage::level_plug_index(4), 3);
    rig.start();
    rig.envelope()->queue_event(stop, UET_HARD_STOP);
    rig.render(stop + 1000);
    EXPECT_EQ(rig.out(stop - 1), 8 * kVolt);
    // The fade takes 15 samples, stop to stop + 14. The next sample jumps to 3 V without a ramp,
    // and the gate, still high, does not start a new attack.
    EXPECT_GT(rig.out(stop + 13), 0.0f);
    EXPECT_EQ(rig.out(stop + 14), 0.0f);
    EXPECT_EQ(rig.out(stop + 15), 3 * kVolt);
    EXPECT_EQ(rig.next_change(stop + 16), -1);
}

TEST(EightStage, StreamingLevelIsFollowedWhileMovingAndWhileHolding) {
    Rig rig;
    rig.gate(kRise);
    rig.apply_defaults();
    rig.set_value(ug_8_stage::kSustainSegmentPlug, 0);
    rig.set_value(ug_8_stage::kEndSegmentPlug, 1);
    rig.set_value(ug_8_stage::rate_plug_index(0), 0);
    rig.set_value(ug_8_stage::level_plug_index(1), 0);  // rests at 0 V before the gate
    // Segment 0 heads for a streaming level that moves from 5 V to 3 V mid-ramp.
    const sample_time move = kRise + 50;
    // Entries are sample, value and whether the input keeps streaming from there. The last one
    // streams too, so the level never becomes static in this test.
    rig.script(ug_8_stage::level_plug_index(0),
               {{0, 5 * kVolt, true}, {move, 3 * kVolt, true}, {1000, 4 * kVolt, true}});
    rig.start();
    rig.render(2000);

    const float inc = increment(0.0f);
    EXPECT_NEAR(rig.out(kRise + 49), 50 * inc, 1e-6);
    // Passing 3 V ends the ramp at that sample, which already holds the target...
    const int reach = static_cast<int>(std::ceil((3 * kVolt) / inc));
    const sample_time reached = kRise + reach - 1;
    EXPECT_NEAR(rig.out(reached - 1), (reach - 1) * inc, 1e-5);
    EXPECT_EQ(rig.out(reached), 3 * kVolt);
    // ...and the hold at the sustain segment follows the streaming level.
    EXPECT_EQ(rig.out(999), 3 * kVolt);
    // While holding, the new level appears on the same sample, with no ramp at the segment's rate.
    EXPECT_EQ(rig.out(1000), 4 * kVolt);
    EXPECT_EQ(rig.envelope()->current_segment(), 0);
    // The streaming level has to keep the unit awake even though its segment is finished; asleep,
    // it would miss later changes.
    EXPECT_FALSE(rig.envelope()->is_sleeping());
}

// Streaming rates and levels, a streaming gate and a hard stop: the same samples for every host
// block size.
std::vector<float> render_streaming_scenario(int host_block) {
    // The host block size is the only thing that differs between runs; scripts and events are
    // placed by absolute sample, so their positions fall differently within the blocks.
    Rig rig(host_block);
    rig.script(ug_8_stage::kGatePlug, {{0, 0.0f, true},
                                       {100, 5 * kVolt, true},
                                       {9000, 0.0f, true},
                                       {9400, 5 * kVolt, true},
                                       {16000, 0.0f, true}});
    // Here the last entry leaves out the flag, so the input goes from streaming to static in
    // mid-run, which exercises that switch as well.
    rig.script(ug_8_stage::rate_plug_index(1),
               {{0, 1 * kVolt, true}, {1500, 3 * kVolt, true}, {2500, 0.0f}});
    rig.script(ug_8_stage::level_plug_index(2),
               {{0, 7 * kVolt, true}, {6000, 5 * kVolt, true}, {7000, 9 * kVolt}});
    rig.script(ug_8_stage::kOverallLevelPlug,
               {{0, 10 * kVolt}, {4000, 7 * kVolt, true}, {8000, 10 * kVolt}});
    rig.apply_defaults();
    rig.start();
    // Falls while the second gate, 9400 to 16000, is high, so the run also covers a stop under a
    // held gate and the gate's fall after it.
    rig.envelope()->queue_event(12000, UET_HARD_STOP);
    rig.render(24000);
    std::vector<float> out = rig.output();
    // 24000 is 375 blocks of 64 but no multiple of 441 or 997. Equal lengths let the caller
    // compare the runs index by index.
    out.resize(24000);
    return out;
}

TEST(EightStageBlockSize, StreamingInputsGiveTheSameOutputWhateverTheHostBlockSize) {
    const std::vector<float> reference = render_streaming_scenario(64);
    // Guards against an empty success: silent runs would agree with each other at every block
    // size.
    ASSERT_GT(*std::max_element(reference.begin(), reference.end()), 0.5f);
    for (const int host_block : {1, 441, 997}) {
        const std::vector<float> out = render_streaming_scenario(host_block);
        for (size_t t = 0; t < reference.size(); ++t) {
            // Exact equality, since splitting a block must not even change the rounding. The
            // assertion stops at the first differing sample, where the cause is easiest to find.
            ASSERT_EQ(out[t], reference[t]) << "sample " << t << ", host block " << host_block;
        }
    }
}

}  // namespace
