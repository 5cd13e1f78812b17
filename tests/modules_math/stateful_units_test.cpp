// "Peak Follower", "Sample and Hold" and "Monostable" on a running engine: the follower's
// rates and time constants at two sample rates, the sample taken at the exact first sample
// above 0 V after a low one, and the monostable's pulses starting and ending at exact samples,
// ignoring edges during a pulse, and ended on time by a timed call while the unit rests.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/helpers.h"
#include "math_test_rig.h"
#include "modules/signal/math/ug_monostable.h"
#include "modules/signal/math/ug_peak_det.h"
#include "modules/signal/math/ug_sample_hold.h"

namespace {

using math_test::kBlock;
using math_test::routine;
using math_test::unit_rig;
using module_test::sample_sink;
using module_test::scripted_source;

// --- peak follower ---

unit_rig<ug_peak_det> peak_rig(double rate) {
    return unit_rig<ug_peak_det>({ug_peak_det::kSignalPlug}, ug_peak_det::kOutputPlug, rate);
}

TEST(PeakFollower, CoefficientsFollowTheRateWithOneVoltPerMillisecond) {
    EXPECT_FLOAT_EQ(ug_peak_det::coefficient(0.8f, 44100.0),
                    static_cast<float>(std::exp(-100.0 / (44100.0 * 0.8f))));
    // 0 V, negative rates and NaN all count as 0.001: a time constant of 10 us.
    const float fastest = static_cast<float>(std::exp(-100.0 / (44100.0 * 0.001f)));
    EXPECT_FLOAT_EQ(ug_peak_det::coefficient(0.0f, 44100.0), fastest);
    EXPECT_FLOAT_EQ(ug_peak_det::coefficient(-0.5f, 44100.0), fastest);
    EXPECT_FLOAT_EQ(ug_peak_det::coefficient(std::numeric_limits<float>::quiet_NaN(), 44100.0),
                    fastest);
    EXPECT_LT(fastest, 0.11f);
}

TEST(PeakFollower, AttackAtEightVoltsReachesSixtyThreePercentAfterEightMilliseconds) {
    for (double rate : {44100.0, 96000.0}) {
        SCOPED_TRACE(rate);
        auto rig = peak_rig(rate);
        rig.set(0, 0, 0.5f);  // a step to 5 V; "Attack" and "Decay" at 8 V and 7 V
        rig.start();
        const int eight_ms = static_cast<int>(std::lround(0.008 * rate));
        rig.run(eight_ms + kBlock);
        EXPECT_NEAR(rig.out->at(eight_ms - 1) / 0.5f, 1.0 - std::exp(-1.0), 0.002);
        EXPECT_NEAR(rig.unit->attack_coefficient(), std::exp(-100.0 / (rate * 0.8f)), 1e-7);
        EXPECT_NEAR(rig.unit->decay_coefficient(), std::exp(-100.0 / (rate * 0.7f)), 1e-7);
    }
}

TEST(PeakFollower, FollowsTheMagnitudeSampleBySampleAndDecaysAtTheDecayRate) {
    auto rig = peak_rig(44100.0);
    rig.set(0, 0, -0.5f);  // the magnitude counts
    rig.set(0, 2000, 0.0f);
    rig.start();
    rig.run(2000 + 309 + kBlock);
    const float attack = ug_peak_det::coefficient(0.8f, 44100.0);
    const float decay = ug_peak_det::coefficient(0.7f, 44100.0);
    float level = 0.0f;
    for (sample_time t = 0; t < 2000 + 309; ++t) {
        const float a = t < 2000 ? 0.5f : 0.0f;
        level = a + (level - a) * (a > level ? attack : decay);
        level = static_cast<float>((static_cast<long double>(level) + 1e-18L) - 1e-18L);
        ASSERT_EQ(rig.out->at(t), level) << t;
    }
    // 7 ms after the input fell: about 1/e of the level it had.
    EXPECT_NEAR(rig.out->at(2000 + 308) / rig.out->at(1999), std::exp(-1.0), 0.003);
}

TEST(PeakFollower, NeverSleepsAndItsOutputAlwaysStreams) {
    auto rig = peak_rig(44100.0);
    rig.set(0, 0, 0.2f);
    rig.start();
    rig.run(10 * kBlock);
    EXPECT_FALSE(rig.unit->is_sleeping());
    EXPECT_EQ(rig.out->states().back(), (sample_sink::told{0, ST_RUN}));
    EXPECT_TRUE(rig.changes().empty());
    EXPECT_EQ(rig.unit->current_process_routine(), routine(&ug_peak_det::sub_process_fixed));
}

TEST(PeakFollower, StreamingRatesAreFormedAtEverySample) {
    unit_rig<ug_peak_det> rig({ug_peak_det::kSignalPlug, ug_peak_det::kAttackPlug},
                              ug_peak_det::kOutputPlug);
    rig.set(0, 0, 0.5f);
    rig.in[1]->stream(0, [](sample_time t) { return t < 100 ? 0.8f : 0.0f; });
    rig.start();
    rig.run(3 * kBlock);
    EXPECT_EQ(rig.unit->current_process_routine(), routine(&ug_peak_det::sub_process_modulated));
    const float slow = ug_peak_det::coefficient(0.8f, 44100.0);
    const float fast = ug_peak_det::coefficient(0.0f, 44100.0);
    float level = 0.0f;
    for (sample_time t = 0; t < 3 * kBlock; ++t) {
        level = 0.5f + (level - 0.5f) * (t < 100 ? slow : fast);
        level = static_cast<float>((static_cast<long double>(level) + 1e-18L) - 1e-18L);
        ASSERT_EQ(rig.out->at(t), level) << t;
    }
}

TEST(PeakFollower, ADecayEndsAtZeroNotInDenormalsAndBadSamplesAreSkipped) {
    unit_rig<ug_peak_det> rig({ug_peak_det::kSignalPlug, ug_peak_det::kDecayPlug},
                              ug_peak_det::kOutputPlug);
    rig.set(0, 0, 0.5f);
    rig.set(0, 1000, std::numeric_limits<float>::quiet_NaN());
    rig.set(0, 1010, std::numeric_limits<float>::infinity());
    rig.set(0, 1020, 0.0f);
    rig.set(1, 0, 0.0f);  // the fastest decay
    rig.start();
    rig.run(2000);
    const float before = rig.out->at(999);
    for (sample_time t = 1000; t < 1020; ++t) {
        ASSERT_EQ(rig.out->at(t), before) << t;  // NaN and infinity leave the level alone
    }
    for (sample_time t = 1020; t < 2000; ++t) {
        ASSERT_FALSE(is_denormal(rig.out->at(t))) << t;
    }
    EXPECT_EQ(rig.out->at(1999), 0.0f);
    EXPECT_EQ(rig.unit->level(), 0.0f);
}

// --- sample and hold ---

unit_rig<ug_sample_hold> hold_rig() {
    return unit_rig<ug_sample_hold>({ug_sample_hold::kAudioPlug, ug_sample_hold::kHoldPlug},
                                    ug_sample_hold::kOutputPlug);
}

TEST(SampleAndHold, AHoldInputHighFromTheStartTakesNothing) {
    auto rig = hold_rig();
    rig.in[0]->stream(0, math_test::ramp(0.1f, 0.001f));
    rig.set(1, 0, 0.8f);  // the default 8 V
    rig.start();
    rig.run(4 * kBlock);
    for (sample_time t = 0; t < 4 * kBlock; ++t) {
        ASSERT_EQ(rig.out->at(t), 0.0f) << t;
    }
    EXPECT_FALSE(rig.unit->armed());
}

TEST(SampleAndHold, SamplesAtTheFirstSampleAboveZeroAfterALowOne) {
    auto rig = hold_rig();
    const auto audio = math_test::ramp(0.0f, 0.001f);
    rig.in[0]->stream(0, audio);
    rig.set(1, 0, -0.1f);
    rig.set(1, 100, 0.1f);   // rising edge: audio at 100
    rig.set(1, 150, 0.2f);   // still high: no new sample
    rig.set(1, 200, 0.0f);   // 0 V is low
    rig.set(1, 260, 0.05f);  // rising edge: audio at 260
    rig.start();
    rig.run(5 * kBlock);
    for (sample_time t = 0; t < 5 * kBlock; ++t) {
        const float expected = t < 100 ? 0.0f : (t < 260 ? audio(100) : audio(260));
        ASSERT_EQ(rig.out->at(t), expected) << t;
    }
    // The output's state follows "Hold" only.
    EXPECT_EQ(rig.changes(),
              (std::vector<sample_sink::told>{
                  {100, ST_ONE_OFF}, {150, ST_ONE_OFF}, {200, ST_ONE_OFF}, {260, ST_ONE_OFF}}));
}

TEST(SampleAndHold, AStreamingHoldSamplesAtEveryRisingEdgeAndStreamsTheOutput) {
    auto rig = hold_rig();
    rig.in[0]->stream(0, [](sample_time t) { return 0.01f * static_cast<float>(t % 97); });
    // A square wave crossing -1 V / +1 V, high on [30, 60) of every 90 samples.
    rig.in[1]->stream(0, [](sample_time t) { return t % 90 >= 30 && t % 90 < 60 ? 0.1f : -0.1f; });
    rig.set(0, 500, 0.7f);  // a static audio value is not announced
    rig.start();
    rig.run(10 * kBlock);
    for (sample_time t = 0; t < 10 * kBlock; ++t) {
        const sample_time phase = t % 90;
        const sample_time edge = t - phase + 30 - (phase < 30 ? 90 : 0);
        const float expected = edge < 0 ? 0.0f : (edge >= 500 ? 0.7f : 0.01f * (edge % 97));
        ASSERT_EQ(rig.out->at(t), expected) << t;
    }
    EXPECT_EQ(rig.last_state(), ST_RUN);
    EXPECT_TRUE(rig.changes().empty());
}

// --- monostable ---

// At 65536 Hz a "Pulse Length" of 2^-11 is exactly 32 samples, 2^-8 exactly 256.
constexpr double kPowerOfTwoRate = 65536.0;
constexpr float k32Samples = 1.0f / 2048.0f;
constexpr float k256Samples = 1.0f / 256.0f;

// Input 0 "Signal in", input 1 "Pulse Length" holding its value from the start.
struct mono_rig : unit_rig<ug_monostable> {
    explicit mono_rig(float pulse_length)
        : unit_rig<ug_monostable>({ug_monostable::kSignalPlug, ug_monostable::kPulseLengthPlug},
                                  ug_monostable::kOutputPlug, kPowerOfTwoRate) {
        set(1, 0, pulse_length);
    }
};

// Expected output: 0.5 inside the given [start, end) pulses, else 0.
void expect_pulses(const sample_sink& out, sample_time until,
                   const std::vector<std::pair<sample_time, sample_time>>& pulses) {
    for (sample_time t = 0; t < until; ++t) {
        bool inside = false;
        for (const auto& [start, end] : pulses) {
            inside = inside || (t >= start && t < end);
        }
        ASSERT_EQ(out.at(t), inside ? 0.5f : 0.0f) << t;
    }
}

TEST(Monostable, PulseLengthIsTenVoltsPerSecondAndAtLeastOneSample) {
    EXPECT_NEAR(ug_monostable::pulse_samples(0.1f, 44100.0), 4410.0, 1e-3);   // 1 V: 0.1 s
    EXPECT_NEAR(ug_monostable::pulse_samples(1.0f, 44100.0), 44100.0, 1e-9);  // 10 V: 1 s
    EXPECT_NEAR(ug_monostable::pulse_samples(0.01f, 44100.0), 441.0, 1e-3);   // default: 10 ms
    EXPECT_EQ(ug_monostable::pulse_samples(0.0f, 44100.0), 1.0);
    EXPECT_EQ(ug_monostable::pulse_samples(-0.3f, 44100.0), 1.0);
    EXPECT_EQ(ug_monostable::pulse_samples(std::numeric_limits<float>::quiet_NaN(), 44100.0), 1.0);
    EXPECT_EQ(ug_monostable::pulse_samples(1e30f, 44100.0), ug_monostable::kLongestPulse);
}

TEST(Monostable, AStaticRiseMidBlockStartsAPulseAtThatSample) {
    mono_rig rig(k32Samples);
    rig.set(0, 0, 0.0f);
    rig.set(0, 100, 0.5f);
    rig.start();
    rig.run(8 * kBlock);
    EXPECT_EQ(rig.changes(),
              (std::vector<sample_sink::told>{{100, ST_ONE_OFF}, {132, ST_ONE_OFF}}));
    // The buffer holds 0 for a whole block after the end before the unit rests on it.
    expect_pulses(*rig.out, 8 * kBlock, {{100, 132}});
    EXPECT_TRUE(rig.unit->is_sleeping());
    EXPECT_TRUE(rig.unit->gate());
    EXPECT_EQ(rig.unit->pulse_end(), ug_monostable::kNoPulse);
}

TEST(Monostable, EdgesDuringAPulseAreIgnoredAndTheGateHasHysteresis) {
    mono_rig rig(k32Samples);
    // (from, value): the input steps through these levels while streaming.
    const std::vector<std::pair<sample_time, float>> levels = {
        {0, 0.0f},    {10, 0.5f},   {15, 0.0f},  {30, 0.5f},  // rise at 30: inside the pulse
        {35, 0.0f},   {50, 0.5f},                             // a new pulse after the end at 42
        {100, 0.5f},  {105, 0.2f},  {140, 0.5f},              // 2 V keeps the gate high
        {150, 0.1f},  {160, 0.34f},                           // below 1.667 V, then above 3.333 V
        {170, 0.33f}, {200, 0.0f},  {210, 0.3f},              // 3 V is no rise
    };
    rig.in[0]->stream(0, [levels](sample_time t) {
        float v = 0.0f;
        for (const auto& [from, value] : levels) {
            if (t >= from) {
                v = value;
            }
        }
        return v;
    });
    rig.start();
    rig.run(5 * kBlock);
    expect_pulses(*rig.out, 5 * kBlock, {{10, 42}, {50, 82}, {160, 192}});
    EXPECT_EQ(rig.changes(), (std::vector<sample_sink::told>{{10, ST_ONE_OFF},
                                                             {42, ST_ONE_OFF},
                                                             {50, ST_ONE_OFF},
                                                             {82, ST_ONE_OFF},
                                                             {160, ST_ONE_OFF},
                                                             {192, ST_ONE_OFF}}));
    EXPECT_FALSE(rig.unit->is_sleeping());
    EXPECT_EQ(rig.unit->current_process_routine(), routine(&ug_monostable::sub_process));
}

TEST(Monostable, AZeroVoltPulseLengthGivesOneSample) {
    mono_rig rig(0.0f);
    rig.set(0, 0, 0.0f);
    rig.set(0, 77, 0.8f);
    rig.start();
    rig.run(4 * kBlock);
    expect_pulses(*rig.out, 4 * kBlock, {{77, 78}});
    EXPECT_EQ(rig.changes(), (std::vector<sample_sink::told>{{77, ST_ONE_OFF}, {78, ST_ONE_OFF}}));
}

TEST(Monostable, ALongPulseOverAStaticGateEndsOnTimeWhileTheUnitRests) {
    mono_rig rig(k256Samples);
    rig.set(0, 0, 0.0f);
    rig.set(0, 100, 0.5f);
    rig.start();
    rig.run(300);
    // One block after the rise the unit rests, the pulse still running.
    EXPECT_EQ(rig.unit->current_process_routine(), routine(&ug_base::process_idle));
    EXPECT_EQ(rig.unit->output_value(), 0.5f);
    EXPECT_EQ(rig.unit->pulse_end(), 356);
    rig.run(700);
    EXPECT_EQ(rig.changes(),
              (std::vector<sample_sink::told>{{100, ST_ONE_OFF}, {356, ST_ONE_OFF}}));
    expect_pulses(*rig.out, 1000, {{100, 356}});
    EXPECT_TRUE(rig.unit->is_sleeping());
}

TEST(Monostable, AStaticRiseDuringAPulseAndAFallChangeOnlyTheGate) {
    mono_rig rig(k256Samples);
    rig.set(0, 0, 0.0f);
    rig.set(0, 10, 0.5f);   // pulse [10, 266)
    rig.set(0, 100, 0.1f);  // falls
    rig.set(0, 200, 0.5f);  // rises during the pulse: ignored
    rig.set(0, 300, 0.0f);
    rig.set(0, 400, 0.9f);  // a new pulse [400, 656)
    rig.start();
    rig.run(800);
    expect_pulses(*rig.out, 800, {{10, 266}, {400, 656}});
    EXPECT_EQ(rig.changes(),
              (std::vector<sample_sink::told>{
                  {10, ST_ONE_OFF}, {266, ST_ONE_OFF}, {400, ST_ONE_OFF}, {656, ST_ONE_OFF}}));
}

TEST(Monostable, ANanInputNeitherTriggersNorStallsTheUnit) {
    mono_rig rig(k32Samples);
    rig.in[0]->stream(0, [](sample_time t) {
        return t >= 20 && t < 40 ? std::numeric_limits<float>::quiet_NaN()
                                 : (t >= 60 ? 0.5f : 0.0f);
    });
    rig.start();
    rig.run(3 * kBlock);
    expect_pulses(*rig.out, 3 * kBlock, {{60, 92}});
}

}  // namespace

namespace {

TEST(Monostable, APulseWhoseEndPassedWhileSuspendedEndsWhenTheUnitResumes) {
    mono_rig rig(k32Samples);
    rig.set(0, 0, 0.0f);
    rig.set(0, 100, 0.5f);  // pulse due to end at 132
    rig.start();
    rig.run(2 * kBlock);
    rig.unit->suspend();
    rig.run(3 * kBlock);
    rig.unit->resume();
    rig.run(2 * kBlock);
    EXPECT_EQ(rig.changes(),
              (std::vector<sample_sink::told>{{100, ST_ONE_OFF}, {5 * kBlock, ST_ONE_OFF}}));
    EXPECT_EQ(rig.unit->pulse_end(), ug_monostable::kNoPulse);
    for (sample_time t = 5 * kBlock; t < 7 * kBlock; ++t) {
        ASSERT_EQ(rig.out->at(t), 0.0f) << t;
    }
}

}  // namespace
