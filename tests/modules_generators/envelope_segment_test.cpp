// The envelope segment engine, heard through "ADSR" on a running engine: the time law measured
// to the sample, ramps that land exactly on their targets, gate edges found in held and in
// streaming gates, the hard stop's fade, "Overall Level" (static, changed mid-ramp, streaming),
// streaming rates, sleeping once nothing moves, output that does not depend on the host's block
// size, and the registration with the voice's note source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/test_units.h"
#include "engine/ug_notesource.h"
#include "engine/voice.h"
#include "modules/signal/generators/ug_adsr.h"
#include "modules/signal/generators/ug_envelope.h"
#include "tests/modules_generators/envelope_test_rig.h"

namespace {

using envelope_test::envelope_rig;
using envelope_test::kSampleRate;
using envelope_test::kVolt;
using envelope_test::step;
using envelope_test::increment;
using envelope_test::ramp_samples;
using envelope_test::level_after;
using envelope_test::set_adsr;
using Rig = envelope_rig<ug_adsr>;

// Leaves resting samples ahead of the rise, so that the first step of a ramp can be told from the
// level before it.
constexpr sample_time kRise = 100;

// --- the time law ---

class EnvelopeTimeLawTest : public ::testing::TestWithParam<envelope_test::law_case> {};

TEST_P(EnvelopeTimeLawTest, FullScaleAttackLastsTheLawsSamplesAndLandsOnTenVolts) {
    const auto [volts, samples] = GetParam();
    Rig rig;
    rig.gate(kRise);
    // The tested rate goes to the attack. A sustain of 0 V makes the decay fall as soon as the
    // attack is over, which exposes the attack's last sample; 10 V is the slowest decay.
    set_adsr(rig, volts, 10, 0, 0);
    rig.start();
    rig.render(kRise + samples + 64);

    const float inc = increment(static_cast<float>(volts));
    EXPECT_EQ(rig.out(kRise - 1), 0.0f);
    EXPECT_FLOAT_EQ(rig.out(kRise), inc);
    // The sample of the rise is step one, so the sample at offset samples / 2 has taken one step
    // more than that: at 0 V, offset 217 has 218 steps.
    EXPECT_NEAR(rig.out(kRise + samples / 2), inc * static_cast<float>(samples / 2 + 1), 1e-5);
    // Together with the next check this fixes the length to the sample: still short of full scale
    // one sample before the end, exactly 1 at the end.
    EXPECT_LT(rig.out(kRise + samples - 2), 1.0f);
    EXPECT_EQ(rig.out(kRise + samples - 1), 1.0f);
    EXPECT_LT(rig.out(kRise + samples), 1.0f);  // the decay has begun
    EXPECT_EQ(ramp_samples(0.0f, 1.0f, static_cast<float>(volts)), samples);
}

INSTANTIATE_TEST_SUITE_P(RateVolts, EnvelopeTimeLawTest,
                         ::testing::ValuesIn(envelope_test::kFullScaleLengths));

TEST(EnvelopeTimeLaw, SecondsPerFullScaleFollowTwoToTheVoltsMinusSixPointSix) {
    struct {
        float volts;
        double seconds;
    } const cases[] = {
        {0.0f, 0.0098431}, {5.0f, 0.3149803}, {7.0f, 1.2599210}, {10.0f, 10.0793684}};
    for (const auto& c : cases) {
        // A volt more doubles the time. At 7 V the exponent is 7 - 20/3 = 1/3, and the cube root
        // of 2 is 1.26 seconds.
        EXPECT_NEAR(ug_envelope::full_scale_seconds(c.volts * kVolt), c.seconds, 1e-6) << c.volts;
        EXPECT_NEAR(ug_envelope::full_scale_seconds(c.volts * kVolt),
                    std::exp2(c.volts - 20.0 / 3.0), 1e-6);
    }
    // A rate that is not a number reads as 0 V; absurd rates still give a usable step.
    EXPECT_EQ(ug_envelope::full_scale_seconds(std::numeric_limits<float>::quiet_NaN()),
              ug_envelope::full_scale_seconds(0.0f));
    // A huge rate would drive the time to infinity and the step to 0, and a ramp with no step
    // would never end. The opposite extreme must stay finite, since infinity and NaN both fail the
    // comparison with the largest float.
    EXPECT_GT(ug_envelope::increment_for_rate(1e6f, kSampleRate), 0.0f);
    EXPECT_LE(ug_envelope::increment_for_rate(-1e6f, kSampleRate),
              std::numeric_limits<float>::max());
}

TEST(EnvelopeTimeLaw, PartOfTheRangeTakesThatPartOfTheTime) {
    // 10 V -> 7 V at 5 V and 7 V -> 0 V at 4 V.
    Rig rig;
    // The decay ends at 100 + 434 + 4167 = 4701, well before this fall.
    const sample_time fall = 8000;
    rig.gate(kRise, fall);
    set_adsr(rig, 0, 5, 7, 4);
    rig.start();
    rig.render(fall + 6000);

    const int decay = ramp_samples(1.0f, 7 * kVolt, 5.0f);
    const int release = ramp_samples(7 * kVolt, 0.0f, 4.0f);
    EXPECT_EQ(decay, 4167);    // 0.3 x 13890.6
    EXPECT_EQ(release, 4861);  // 0.7 x 6945.3
    const sample_time decay_start = kRise + 434;
    EXPECT_EQ(rig.out(decay_start - 1), 1.0f);
    // One sample before its end the decay is still above the sustain, so the length is neither
    // shorter nor longer than computed.
    EXPECT_GT(rig.out(decay_start + decay - 2), 7 * kVolt);
    EXPECT_EQ(rig.out(decay_start + decay - 1), 7 * kVolt);
    EXPECT_EQ(rig.next_change(decay_start + decay), fall);
    EXPECT_GT(rig.out(fall + release - 2), 0.0f);
    EXPECT_EQ(rig.out(fall + release - 1), 0.0f);
    EXPECT_EQ(rig.next_change(fall + release), -1);
}

// --- gate edges ---

TEST(EnvelopeGate, ZeroVoltsAndNotANumberAreLowAnythingAboveZeroIsHigh) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const bool streams : {false, true}) {
        Rig rig;
        // Four kinds of low follow each other: 0 V twice, NaN and a negative voltage. Comparing
        // NaN with 0 is false, so a test for "greater than 0" reads it as low. The value at 200 is
        // tiny but positive and must start the attack.
        rig.script(ug_adsr::kGatePlug, {{0, 0.0f, streams},
                                        {50, 0.0f, streams},
                                        {100, nan, streams},
                                        {150, -5 * kVolt, streams},
                                        {200, 1e-6f, streams}});
        set_adsr(rig, 0, 5, 7, 4);
        rig.start();
        rig.render(1000);
        for (sample_time t = 0; t < 200; ++t) {
            // Covers the whole stretch before 200, so a false start at one of the changes at 50,
            // 100 or 150 would show.
            ASSERT_EQ(rig.out(t), 0.0f) << t << (streams ? " streaming" : " held");
        }
        EXPECT_FLOAT_EQ(rig.out(200), increment(0.0f)) << (streams ? "streaming" : "held");
    }
}

TEST(EnvelopeGate, StreamingGateFindsTheSameEdgesAsHeldSteps) {
    std::vector<std::vector<float>> outputs;
    for (const bool streams : {false, true}) {
        Rig rig;
        // The gate drops for a single sample at kRise + 300, in the middle of an 868-sample
        // attack. That is one release step followed by a new attack, an edge pair that a coarser
        // scan would miss.
        rig.script(ug_adsr::kGatePlug, {{0, 0.0f, streams},
                                        {kRise, 5 * kVolt, streams},
                                        {kRise + 300, 0.0f, streams},
                                        {kRise + 301, 5 * kVolt, streams},
                                        {kRise + 6000, 0.0f, streams}});
        set_adsr(rig, 1, 5, 7, 2);
        rig.start();
        rig.render(12000);
        outputs.push_back(rig.output());
    }
    ASSERT_EQ(outputs[0].size(), outputs[1].size());
    for (size_t t = 0; t < outputs[0].size(); ++t) {
        // Compared without tolerance: both ways of finding the edges must lead to the same
        // arithmetic.
        ASSERT_EQ(outputs[0][t], outputs[1][t]) << t;
    }
}

TEST(EnvelopeGate, UnwiredGateKeepsItsOneVoltDefaultAndPlaysOnceFromTheStart) {
    Rig rig;
    rig.apply_defaults();  // gate 1 V, attack 0 V, decay 5 V, sustain 7 V, release 4 V
    rig.start();
    rig.render(6000);
    EXPECT_FLOAT_EQ(rig.out(0), increment(0.0f));
    EXPECT_EQ(rig.out(433), 1.0f);
    EXPECT_EQ(rig.out(434 + 4167 - 1), 7 * kVolt);
    // The hold starts at 4601 because the rise is at sample 0; with the gate wired to nothing, no
    // fall ends it.
    EXPECT_EQ(rig.next_change(434 + 4167), -1);
    EXPECT_TRUE(rig.envelope()->is_sleeping());
}

// --- hard stop ---

struct hard_stop_case {
    // Becomes the suffix of the test's name, so it may hold just letters, digits and underscores.
    const char* name;
    // An absolute sample time, not an offset from the rise.
    sample_time stop;
    bool overall_streams;
};

class EnvelopeHardStopTest : public ::testing::TestWithParam<hard_stop_case> {};

TEST_P(EnvelopeHardStopTest, FadesToZeroOverFifteenSamplesThenRests) {
    const hard_stop_case c = GetParam();
    Rig rig;
    rig.gate(kRise);
    set_adsr(rig, 0, 5, 7, 4);
    if (c.overall_streams) {
        // Streaming at 10 V leaves the levels as they are, but the output is multiplied sample by
        // sample, so the fade is checked on that path too.
        rig.script(ug_adsr::kOverallLevelPlug, {{0, 10 * kVolt, true}});
    }
    rig.start();
    rig.envelope()->queue_event(c.stop, UET_HARD_STOP);
    rig.render(c.stop + 4096);

    // The fade is measured against the last sample before the stop, as its step is a fifteenth of
    // the level reached and not of full scale.
    const float before = rig.out(c.stop - 1);
    ASSERT_GT(before, 0.0f);
    // Checks the first fourteen samples, all still above 0. Holding at 0.7, for example, the first
    // is 0.7 x 14/15 = 0.653; the fifteenth is checked on its own below.
    for (int i = 0; i < ug_envelope_base::kFastReleaseSamples - 1; ++i) {
        const float expected = before * (1.0f - static_cast<float>(i + 1) / 15.0f);
        ASSERT_NEAR(rig.out(c.stop + i), expected, 2e-6) << i;
        ASSERT_GT(rig.out(c.stop + i), 0.0f) << i;
    }
    // Exactly 0, not merely close: the last step lands on the target and leaves no rounding
    // residue.
    EXPECT_EQ(rig.out(c.stop + 14), 0.0f);
    EXPECT_EQ(rig.next_change(c.stop + 15), -1);  // rests at 0 although the gate is still high
    EXPECT_EQ(rig.envelope()->current_segment(), ug_adsr::kReleaseSegment);
    EXPECT_FALSE(rig.envelope()->fast_release());
    EXPECT_TRUE(rig.envelope()->released());
    // With a streaming overall level the unit has to keep following its input, so sleep is
    // expected in the static cases alone.
    if (!c.overall_streams) {
        EXPECT_TRUE(rig.envelope()->is_sleeping());
    }
}

// AtFullLevel stops at the first sample of the decay, so the level before it is exactly 1.
// MidAttack stops at about 0.46, and both stops at 6000 find the sustain of 7 V.
INSTANTIATE_TEST_SUITE_P(Stops, EnvelopeHardStopTest,
                         ::testing::Values(hard_stop_case{"AtFullLevel", kRise + 434, false},
                                           hard_stop_case{"MidAttack", kRise + 200, false},
                                           hard_stop_case{"WhileHoldingSustain", 6000, false},
                                           hard_stop_case{"WhileHoldingWithStreamingOverall", 6000,
                                                          true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EnvelopeHardStop, WhileRestingAtZeroDoesNothing) {
    Rig rig;
    rig.gate(5000);
    set_adsr(rig, 0, 5, 7, 4);
    rig.start();
    rig.render(256);
    // The stop has to reach a unit that is already asleep, otherwise the test would not cover
    // being woken by it.
    ASSERT_TRUE(rig.envelope()->is_sleeping());
    rig.envelope()->queue_event(300, UET_HARD_STOP);
    rig.render(4096);
    for (sample_time t = 0; t < 4096; ++t) {
        ASSERT_EQ(rig.out(t), 0.0f) << t;
    }
    EXPECT_FALSE(rig.envelope()->fast_release());
    EXPECT_EQ(rig.envelope()->current_segment(), ug_adsr::kReleaseSegment);
    EXPECT_TRUE(rig.envelope()->is_sleeping());
    // Receivers heard nothing move after the start.
    for (const auto& a : rig.probe()->states_) {
        EXPECT_NE(a.state, ST_RUN) << a.time;
    }
    rig.render(6000);
    EXPECT_FLOAT_EQ(rig.out(5000), increment(0.0f));  // a later gate rise still plays
}

TEST(EnvelopeHardStop, NeedsANewGateRiseToPlayAgain) {
    Rig rig;
    rig.script(ug_adsr::kGatePlug,
               {{0, 0.0f}, {kRise, 5 * kVolt}, {3000, 0.0f}, {3500, 5 * kVolt}});
    set_adsr(rig, 0, 5, 7, 4);
    rig.start();
    // The stop falls within the decay, which runs from 534 to 4700, so the fade fills 1000 to
    // 1014.
    rig.envelope()->queue_event(1000, UET_HARD_STOP);
    rig.render(4000);
    EXPECT_EQ(rig.out(1014), 0.0f);
    // The search runs over the fall at 3000: an envelope already stopped at 0 has no release left
    // to play.
    EXPECT_EQ(rig.next_change(1015), 3500);  // the fall at 3000 changes nothing
    // The gate had to fall before it could rise again, and the new attack starts from 0.
    EXPECT_FLOAT_EQ(rig.out(3500), increment(0.0f));
}

// --- overall level ---

TEST(EnvelopeOverallLevel, ScalesEveryLevel) {
    for (const double volts : {10.0, 5.0, 2.5}) {
        Rig rig;
        rig.gate(kRise, 6000);
        set_adsr(rig, 0, 5, 7, 4, volts);
        rig.start();
        rig.render(12000);
        const float overall = static_cast<float>(volts) * kVolt;
        EXPECT_EQ(rig.out(kRise + 433), overall * 1.0f) << volts;
        // The bracketed product follows the order of the output's own arithmetic so that exact
        // comparison holds; at 5 V it is 0.5 x 0.7.
        EXPECT_EQ(rig.out(5999), overall * (7 * kVolt)) << volts;
        // The overall level scales the height and not the time: the release takes 4861 samples at
        // all three settings.
        EXPECT_EQ(rig.out(6000 + 4861 - 1), 0.0f) << volts;
    }
}

TEST(EnvelopeOverallLevel, ChangeDuringAStaticRampReplansFromTheCurrentLevel) {
    Rig rig;
    const sample_time change = kRise + 1000;
    rig.gate(kRise);
    set_adsr(rig, 5, 5, 7, 4);
    rig.script(ug_adsr::kOverallLevelPlug, {{0, 10 * kVolt}, {change, 5 * kVolt}});
    rig.start();
    rig.render(kRise + 16000);

    const float inc = increment(5.0f);
    // The envelope's own level is tracked before scaling, about 1000 / 13890.6 = 0.072 at the
    // change.
    const float level = level_after(0.0f, 1.0f, 5.0f, 1000);
    const int rest = ramp_samples(level, 1.0f, 5.0f);
    EXPECT_NEAR(rig.out(change - 1), level, 1e-6);
    // The new factor applies from the sample of the change, which also carries the next attack
    // step.
    EXPECT_NEAR(rig.out(change), 0.5f * (level + inc), 1e-6);
    EXPECT_LT(rig.out(change + rest - 2), 0.5f);
    EXPECT_EQ(rig.out(change + rest - 1), 0.5f);
    // Replanning neither loses nor repeats steps: 1000 samples before the change and 12890 after
    // it add up to the undisturbed 13890.
    EXPECT_EQ(rest, 13890 - 1000);
}

TEST(EnvelopeOverallLevel, StreamingOverallLevelMultipliesEverySample) {
    Rig rig;
    rig.gate(kRise);
    set_adsr(rig, 0, 5, 7, 4);
    rig.script(ug_adsr::kOverallLevelPlug,
               {{0, 10 * kVolt, true}, {kRise + 200, 5 * kVolt, true}, {8000, 2.5f * kVolt, true}});
    rig.start();
    rig.render(9000);

    const float inc = increment(0.0f);
    // Offset 199 is the two-hundredth step, about 0.46, still at the full overall level.
    EXPECT_NEAR(rig.out(kRise + 199), 200 * inc, 1e-5);
    // The next sample has 201 steps and the new factor of 0.5, so the output halves while the ramp
    // underneath goes on.
    EXPECT_NEAR(rig.out(kRise + 200), 0.5f * 201 * inc, 1e-5);
    EXPECT_EQ(rig.out(kRise + 433), 0.5f);  // the attack still lands exactly
    EXPECT_EQ(rig.out(7999), 0.5f * (7 * kVolt));
    // The level changes during the hold and is taken on that very sample: 0.25 x 0.7 = 0.175.
    EXPECT_EQ(rig.out(8000), 0.25f * (7 * kVolt));
    EXPECT_FALSE(rig.envelope()->is_sleeping());  // following a streaming level
}

// --- streaming rates ---

TEST(EnvelopeStreamingRate, FollowsTheRateSampleBySample) {
    Rig rig;
    const sample_time slow_down = kRise + 200;
    rig.gate(kRise);
    set_adsr(rig, 0, 5, 7, 4);
    // Streaming the rate means that the ramp's length cannot be planned ahead, so the target has
    // to be watched for on each sample.
    rig.script(ug_adsr::kAttackPlug, {{0, 0.0f, true}, {slow_down, 5 * kVolt, true}});
    rig.start();
    rig.render(kRise + 13000);

    // The model: each sample moves by the increment of that sample's rate until the target.
    float level = 0.0f;
    sample_time t = kRise;
    // Has no end condition of its own; the break leaves t at the sample where the target would be
    // reached, which the checks after the loop need.
    for (;; ++t) {
        level += increment(t < slow_down ? 0.0f : 5.0f);
        if (level >= 1.0f) {
            break;
        }
        ASSERT_NEAR(rig.out(t), level, 1e-6) << t;
    }
    // Guards the model itself: 200 fast steps reach 0.46, and the remaining 0.54 takes about 7490
    // slow ones.
    EXPECT_GT(t, slow_down + 7000);
    EXPECT_LT(rig.out(t - 1), 1.0f);
    // The sample that reaches the target already belongs to the decay.
    EXPECT_NEAR(rig.out(t), 1.0f - increment(5.0f), 1e-6);
    // The decay is counted from t itself, so its 4167 samples include the one that crossed the
    // target.
    EXPECT_EQ(rig.out(t + 4167 - 1), 7 * kVolt);
}

// --- sleeping ---

TEST(EnvelopeSleep, SleepsOneBlockAfterEachRestAndWakesForTheGate) {
    Rig rig;
    const sample_time fall = 6000;
    rig.gate(1000, fall);
    set_adsr(rig, 0, 5, 7, 4);
    rig.start();
    rig.render(128);
    EXPECT_TRUE(rig.envelope()->is_sleeping());  // resting at 0 from the start
    // The hold starts at 5601, and this stops 64 samples later.
    rig.render(1000 + 434 + 4167 + 64);
    EXPECT_FALSE(rig.envelope()->is_sleeping());  // the hold's one more block
    rig.render(1000 + 434 + 4167 + 192);
    EXPECT_TRUE(rig.envelope()->is_sleeping());  // holding the sustain
    rig.render(fall + 4861 + 192);
    EXPECT_TRUE(rig.envelope()->is_sleeping());  // at rest after the release
    EXPECT_EQ(rig.out(fall + 4861 + 150), 0.0f);
    // The envelope slept through the end of the hold, yet the output still reads the sustain
    // level: sleeping leaves the last value in place.
    EXPECT_EQ(rig.out(fall - 1), 7 * kVolt);
}

TEST(EnvelopeSleep, AStreamingGateKeepsItAwakeUntilTheGateGoesStatic) {
    Rig rig;
    // At 9000 the voltage stays the same and just the streaming ends, so this is a change of state
    // without an edge.
    rig.script(ug_adsr::kGatePlug,
               {{0, 0.0f, true}, {kRise, 5 * kVolt, true}, {9000, 5 * kVolt, false}});
    set_adsr(rig, 0, 5, 7, 4);
    rig.start();
    rig.render(8000);
    EXPECT_FALSE(rig.envelope()->is_sleeping());
    EXPECT_EQ(rig.out(7999), 7 * kVolt);
    rig.render(9000 + 256);
    EXPECT_TRUE(rig.envelope()->is_sleeping());
    // Still the sustain level 200 samples later, so going static was not taken for a new rise.
    EXPECT_EQ(rig.out(9000 + 200), 7 * kVolt);
}

// --- host block sizes ---

std::vector<float> render_scenario(int host_block, bool streaming_gate) {
    Rig rig(host_block);
    const bool s = streaming_gate;
    // The gate falls mid-attack at 250, during a hold at 12000 and mid-decay at 20000; it rises
    // from rest at 2000 and 26000, and mid-release at 12500.
    rig.script(ug_adsr::kGatePlug, {{0, 0.0f, s},
                                    {100, 5 * kVolt, s},
                                    {250, 0.0f, s},
                                    {2000, 5 * kVolt, s},
                                    {12000, 0.0f, s},
                                    {12500, 5 * kVolt, s},
                                    {20000, 0.0f, s},
                                    {26000, 5 * kVolt, s},
                                    {30000, 0.0f, s}});
    // The change at 3000 hits an attack that runs until 3736. From 15000 to 17000 the level
    // streams during a decay, then goes static again.
    rig.script(ug_adsr::kOverallLevelPlug, {{0, 10 * kVolt},
                                            {3000, 6 * kVolt},
                                            {15000, 8 * kVolt, true},
                                            {16000, 4 * kVolt, true},
                                            {17000, 9 * kVolt}});
    // The decay to 6 V ends near 9292, so the change at 10000 meets a hold.
    rig.script(ug_adsr::kSustainPlug, {{0, 6 * kVolt}, {10000, 4 * kVolt}});
    rig.set_value(ug_adsr::kAttackPlug, 2);
    rig.set_value(ug_adsr::kDecayPlug, 5);
    rig.set_value(ug_adsr::kReleasePlug, 3);
    rig.start();
    // The first stop cuts into the release begun at 20000, the second into the attack begun at
    // 26000, which would need 1736 samples.
    rig.envelope()->queue_event(20500, UET_HARD_STOP);
    rig.envelope()->queue_event(27000, UET_HARD_STOP);
    rig.render(40000);
    std::vector<float> out = rig.output();
    // Host blocks such as 997 do not divide 40000, so the output is cut to one common length
    // before it is compared by index.
    out.resize(40000);
    return out;
}

TEST(EnvelopeBlockSize, OutputIsTheSameWhateverTheHostBlockSize) {
    for (const bool streaming_gate : {false, true}) {
        const std::vector<float> reference = render_scenario(64, streaming_gate);
        // Makes sure that the reference holds a real envelope; two silent outputs would also be
        // equal.
        ASSERT_GT(*std::max_element(reference.begin(), reference.end()), 0.5f);
        // One sample at a time, two sizes that are not multiples of 64, and one far larger than
        // the reference block, so events fall at different places within the host's blocks.
        for (const int host_block : {1, 441, 997, 4096}) {
            const std::vector<float> out = render_scenario(host_block, streaming_gate);
            for (size_t t = 0; t < reference.size(); ++t) {
                ASSERT_EQ(out[t], reference[t])
                    << "sample " << t << ", host block " << host_block
                    << (streaming_gate ? ", streaming gate" : ", held gate");
            }
        }
    }
}

// --- the voice's note source ---

class plain_note_source : public ug_notesource {
public:
    // The one method this source adds, so that the test has a note source it can create.
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<plain_note_source>();
    }
};

class engine_with_voice : public envelope_test::test_engine {
public:
    Voice voice_{1};
    // Knows voice 1 alone and returns null for other numbers, which is the case that the second
    // envelope meets.
    Voice* voice_of(int voice_id) override { return voice_id == 1 ? &voice_ : nullptr; }
};

TEST(EnvelopeNoteSource, RegistersWithTheNoteSourceOfItsVoice) {
    engine_with_voice engine;
    // Declared after the engine and so destroyed before it, which is why the voice must drop its
    // pointer at the end of the test.
    plain_note_source source;
    engine.voice_.set_note_source(&source);
    auto* in_voice = engine.add<ug_adsr>();
    in_voice->set_voice_id(1);
    auto* outside = engine.add<ug_adsr>();
    // The engine has no voice 2, so this envelope finds no note source and must still start.
    outside->set_voice_id(2);
    engine.start();
    // Exactly one entry shows that the outside envelope stayed out and the other did not register
    // twice. The check also stops the test before front() could be called on an empty list.
    ASSERT_EQ(source.envelopes().size(), 1u);
    EXPECT_EQ(source.envelopes().front(), in_voice);
    // The voice lives in the engine and outlasts the source, so its pointer is cleared while the
    // source still exists.
    engine.voice_.set_note_source(nullptr);
}

}  // namespace
