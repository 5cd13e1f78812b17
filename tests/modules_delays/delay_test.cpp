// "Delay" and "Delay2" on a running engine: their pin tables, the delay in samples at the ends
// and the middle of the modulation range, the ten-second limit, feedback repeats at static and
// streaming gains, interpolation between buffer samples, a modulated read position, a changed
// delay time that restarts the line empty, and a line that keeps sounding after its input stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "modules/scripted_source.h"
#include "modules/signal/delays/ug_delay.h"
#include "modules/signal/delays/ug_delay2.h"
#include "modules/signal/filters/ug_filter_1pole.h"
#include "tests/engine/pin_table.h"

namespace {

using module_test::module_engine;
using module_test::sample_sink;
using module_test::scripted_source;

constexpr sample_time kImpulseAt = 10;
// "0.01" s at 44.1 kHz: the setting is a 32-bit float a hair below 0.01, so the line is
// trunc(44100 x 0.0099999998) = 440 samples long.
constexpr int kLine = 440;

scripted_source::wave impulse_at(sample_time at, float height = 1.0f) {
    return [at, height](sample_time t) { return t == at ? height : 0.0f; };
}

// The indexes of the samples that are not 0, with their values.
struct hit {
    size_t at;
    float value;
    bool operator==(const hit&) const = default;
};
std::vector<hit> hits(const std::vector<float>& samples) {
    std::vector<hit> found;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != 0.0f) {
            found.push_back({i, samples[i]});
        }
    }
    return found;
}

// A delay fed by one impulse, its modulation from a held source (in sample units), the rest of
// its settings as given or at their defaults.
template <class Delay>
struct delay_rig {
    module_engine& engine;
    Delay* delay;
    sample_sink* out;

    delay_rig(module_engine& e, const std::string& seconds, float modulation,
              scripted_source::wave input = impulse_at(kImpulseAt))
        : engine(e), delay(e.add<Delay>()), out(e.sink_of(delay, Delay::kSignalOutPlug)) {
        auto* signal = e.streaming(std::move(input));
        module_engine::wire(signal, 0, delay, Delay::kSignalInPlug);
        auto* mod = e.add<scripted_source>();
        mod->hold(0, modulation);
        module_engine::wire(mod, 0, delay, Delay::kModulationPlug);
        module_engine::set_value(delay, Delay::kDelayTimePlug, seconds);
    }
    void finish() { module_engine::apply_defaults(delay); }
    std::vector<float> render(int samples) {
        finish();
        engine.start();
        engine.run(samples);
        return out->span(0, static_cast<size_t>(samples));
    }
};

// --- pins ---

TEST(DelayPins, DelayDescribesItsSixPinsInOrder) {
    const pin_test::pin_row expected[] = {
        {"Signal In", DR_IN, DT_AUDIO, "", "", 0x200, ""},
        {"Modulation", DR_IN, DT_AUDIO, "5", "5,-5,5,-5", 0x1,
         "Varies the delay time dynamically ( -5V to +5V )"},
        {"Signal Out", DR_OUT, DT_AUDIO, "", "", 0, ""},
        {"Delay Time (secs)", DR_PARAMETER, DT_FLOAT, "0.25", "", 0,
         "Max delay time in Seconds. Limited to maximum 10s."},
        {"Interpolate Output", DR_PARAMETER, DT_BOOL, "0", "", 0,
         "Provides smoother modulation of delay time, but increases CPU load"},
        {"Feedback", DR_IN, DT_AUDIO, "0", "10,0,10,0", 0x1, ""},
    };
    ug_delay delay;
    std::vector<InterfaceObject> pins;
    delay.describe_plugs(pins);
    pin_test::expect_pins(pins, expected);
    EXPECT_EQ(delay.unit_class_name(), "ug_delay");
    EXPECT_FLOAT_EQ(delay.modulation_top(), 0.5f);
    EXPECT_NE(dynamic_cast<ug_delay*>(delay.create_instance().get()), nullptr);
    // Cheap to construct: no line until the unit opens.
    EXPECT_EQ(delay.length(), 1);
}

TEST(DelayPins, Delay2DiffersInItsModulationRangeAndDefaultTime) {
    const pin_test::pin_row expected[] = {
        {"Signal In", DR_IN, DT_AUDIO, "", "", 0x200, ""},
        {"Modulation", DR_IN, DT_AUDIO, "10", "10,0,10,0", 0x1,
         "Varies the delay time dynamically ( 0 to 10V )"},
        {"Signal Out", DR_OUT, DT_AUDIO, "", "", 0, ""},
        {"Delay Time (secs)", DR_PARAMETER, DT_FLOAT, "1.0", "", 0,
         "Max delay time in Seconds. Limited to maximum 10s."},
        {"Interpolate Output", DR_PARAMETER, DT_BOOL, "0", "", 0,
         "Provides smoother modulation of delay time, but increases CPU load"},
        {"Feedback", DR_IN, DT_AUDIO, "0", "10,0,10,0", 0x1, ""},
    };
    ug_delay2 delay;
    std::vector<InterfaceObject> pins;
    delay.describe_plugs(pins);
    pin_test::expect_pins(pins, expected);
    EXPECT_EQ(delay.unit_class_name(), "ug_delay2");
    EXPECT_FLOAT_EQ(delay.modulation_top(), 1.0f);
    EXPECT_NE(dynamic_cast<ug_delay2*>(delay.create_instance().get()), nullptr);
    // The pins bind this unit's own members.
    EXPECT_NE(pins[ug_delay::kDelayTimePlug].ValuePointer(), nullptr);
    EXPECT_NE(pins[ug_delay::kModulationPlug].SamplePointer(), nullptr);
}

// --- delay in samples ---

TEST(Delay, DefaultSettingsDelayByAQuarterSecondOfSamples) {
    module_engine e;
    auto* delay = e.add<ug_delay>();
    auto* out = e.sink_of(delay, ug_delay::kSignalOutPlug);
    module_engine::wire(e.streaming(impulse_at(kImpulseAt)), 0, delay, ug_delay::kSignalInPlug);
    module_engine::apply_defaults(delay);
    e.start();
    e.run(11100);
    EXPECT_EQ(delay->length(), 11025);  // trunc(0.25 x 44100)
    const std::vector<hit> expected = {{kImpulseAt + 11025, 1.0f}};
    EXPECT_EQ(hits(out->span(0, 11100)), expected);
}

struct delay_case {
    const char* type;
    float modulation_volts;
    int delay_samples;
};

class DelayByModulation : public ::testing::TestWithParam<delay_case> {};

TEST_P(DelayByModulation, SetsTheDelayInSamples) {
    // 0.01 s at 44.1 kHz: a line of kLine samples.
    const delay_case c = GetParam();
    module_engine e;
    std::vector<float> out;
    const float modulation = c.modulation_volts * 0.1f;
    if (std::string(c.type) == "Delay") {
        delay_rig<ug_delay> rig(e, "0.01", modulation);
        out = rig.render(600);
        EXPECT_EQ(rig.delay->delay_samples(), c.delay_samples);
    } else {
        delay_rig<ug_delay2> rig(e, "0.01", modulation);
        out = rig.render(600);
        EXPECT_EQ(rig.delay->delay_samples(), c.delay_samples);
    }
    const std::vector<hit> expected = {{static_cast<size_t>(kImpulseAt + c.delay_samples), 1.0f}};
    EXPECT_EQ(hits(out), expected);
}

INSTANTIATE_TEST_SUITE_P(
    EndsAndMiddle, DelayByModulation,
    ::testing::Values(delay_case{"Delay", 5.0f, kLine},       // the top: the whole line
                      delay_case{"Delay", 0.0f, kLine / 2},   // read offset 440 / 2
                      delay_case{"Delay", 2.5f, 330},         // read offset 0.25 x 440 = 110
                      delay_case{"Delay", -5.0f, 1},          // 10 V below the top: one sample
                      delay_case{"Delay", -8.0f, 1},          // clamped
                      delay_case{"Delay", 7.0f, kLine},       // clamped
                      delay_case{"Delay2", 10.0f, kLine},     // the top
                      delay_case{"Delay2", 5.0f, kLine / 2},  // the middle
                      delay_case{"Delay2", 0.0f, 1},          // the bottom
                      delay_case{"Delay2", -3.0f, 1}),
    [](const ::testing::TestParamInfo<delay_case>& info) {
        return std::string(info.param.type) + "_" + std::to_string(info.index);
    });

TEST(Delay, LineLengthIsLimitedToTenSecondsAndIsAtLeastOneSample) {
    struct length_case {
        const char* seconds;
        double rate;
        int length;
    };
    for (const length_case& c :
         {length_case{"20", 48000.0, 480000}, length_case{"10", 48000.0, 480000},
          length_case{"0.5", 48000.0, 24000}, length_case{"0", 44100.0, 1},
          length_case{"-3", 44100.0, 1}}) {
        SCOPED_TRACE(c.seconds);
        module_engine e(64, c.rate);
        delay_rig<ug_delay2> rig(e, c.seconds, 1.0f);
        rig.render(64);
        EXPECT_EQ(rig.delay->length(), c.length);
    }
}

TEST(Delay, AOneSampleLineDelaysByOneSample) {
    module_engine e;
    delay_rig<ug_delay> rig(e, "0", 0.5f);
    const std::vector<hit> expected = {{kImpulseAt + 1, 1.0f}};
    EXPECT_EQ(hits(rig.render(64)), expected);
}

// --- feedback ---

TEST(Delay, FeedbackOfFiveVoltsRepeatsAtHalfTheLevelEachPeriod) {
    module_engine e;
    delay_rig<ug_delay> rig(e, "0.01", 0.5f);
    module_engine::set_value(rig.delay, ug_delay::kFeedbackPlug, "5");
    const std::vector<float> out = rig.render(2000);
    const std::vector<hit> expected = {
        {kImpulseAt + kLine, 1.0f},
        {kImpulseAt + 2 * kLine, 0.5f},
        {kImpulseAt + 3 * kLine, 0.25f},
        {kImpulseAt + 4 * kLine, 0.125f},
    };
    EXPECT_EQ(hits(out), expected);
}

TEST(Delay, StreamingFeedbackIsTakenSampleBySample) {
    // The gain is 0.5 while the first repeat is written back and 0.25 later on, so the second
    // repeat is at 0.5 and the third at 0.5 x 0.25.
    module_engine e;
    delay_rig<ug_delay> rig(e, "0.01", 0.5f);
    auto* feedback =
        e.streaming([](sample_time t) { return t <= kImpulseAt + kLine ? 0.5f : 0.25f; });
    module_engine::wire(feedback, 0, rig.delay, ug_delay::kFeedbackPlug);
    const std::vector<float> out = rig.render(1400);
    const std::vector<hit> expected = {
        {kImpulseAt + kLine, 1.0f},
        {kImpulseAt + 2 * kLine, 0.5f},
        {kImpulseAt + 3 * kLine, 0.125f},
    };
    EXPECT_EQ(hits(out), expected);
}

TEST(Delay, KeepsSoundingAfterItsInputStopsAndNeverSleeps) {
    module_engine e;
    // The input streams one impulse and then holds 0 from sample 64 on.
    auto* delay = e.add<ug_delay>();
    auto* out = e.sink_of(delay, ug_delay::kSignalOutPlug);
    auto* signal = e.add<scripted_source>();
    signal->stream(0, impulse_at(kImpulseAt));
    signal->hold(64, 0.0f);
    module_engine::wire(signal, 0, delay, ug_delay::kSignalInPlug);
    module_engine::set_value(delay, ug_delay::kDelayTimePlug, "0.01");
    module_engine::set_value(delay, ug_delay::kFeedbackPlug, "5");
    module_engine::set_value(delay, ug_delay::kModulationPlug, "5");
    module_engine::apply_defaults(delay);
    e.start();
    e.run(1400);
    EXPECT_FALSE(delay->is_sleeping());
    EXPECT_EQ(out->at(kImpulseAt + 3 * kLine), 0.25f);
    // Receivers were told once that the output streams.
    ASSERT_FALSE(out->states().empty());
    EXPECT_EQ(out->states().back().state, ST_RUN);
    EXPECT_TRUE(out->states_after_start().empty());
}

// --- interpolation and modulation ---

TEST(Delay, InterpolationSplitsAnImpulseBetweenTheTwoNearestSamples) {
    // A line of 512 samples (2^-7 s at 65536 Hz); "Delay2" at m = 0.80419921875 reads at
    // (1 - m) x 512 = 100.25: offset 100, fraction 0.25, so the delay is 411.75 samples.
    for (const bool interpolate : {false, true}) {
        SCOPED_TRACE(interpolate);
        module_engine e(64, 65536.0);
        delay_rig<ug_delay2> rig(e, "0.0078125", 0.80419921875f);
        module_engine::set_value(rig.delay, ug_delay::kInterpolatePlug, interpolate ? "1" : "0");
        const std::vector<float> out = rig.render(600);
        EXPECT_EQ(rig.delay->length(), 512);
        EXPECT_EQ(rig.delay->read_offset(), 100);
        EXPECT_FLOAT_EQ(rig.delay->fraction(), 0.25f);
        std::vector<hit> expected = {{kImpulseAt + 412, 1.0f}};
        if (interpolate) {
            expected = {{kImpulseAt + 411, 0.25f}, {kImpulseAt + 412, 0.75f}};
        }
        EXPECT_EQ(hits(out), expected);
    }
}

TEST(Delay, TheShortestInterpolatedDelayIsOneWholeSample) {
    // Just above the bottom of the range the fraction would mix in the oldest sample of the
    // line; the read stays at one sample instead.
    module_engine e(64, 65536.0);
    delay_rig<ug_delay2> rig(e, "0.0078125", 0.0009765625f);  // a = 511.5
    module_engine::set_value(rig.delay, ug_delay::kInterpolatePlug, "1");
    const std::vector<float> out = rig.render(600);
    EXPECT_EQ(rig.delay->read_offset(), 511);
    EXPECT_EQ(rig.delay->fraction(), 0.0f);
    const std::vector<hit> expected = {{kImpulseAt + 1, 1.0f}};
    EXPECT_EQ(hits(out), expected);
}

TEST(Delay, StreamingModulationMovesTheReadPositionPerSample) {
    // A steady input of ramps t; with the modulation streaming from the top (the whole line)
    // to the bottom (one sample) at sample 600, the output is t - 440 before and t - 1 after.
    module_engine e;
    delay_rig<ug_delay> rig(e, "0.01", 0.5f, [](sample_time t) { return static_cast<float>(t); });
    auto* mod = e.streaming([](sample_time t) { return t < 600 ? 0.5f : -0.5f; });
    UPlug* input = rig.delay->get_plug(ug_delay::kModulationPlug);
    connector::disconnect(input->connectors().front());
    module_engine::wire(mod, 0, rig.delay, ug_delay::kModulationPlug);
    const std::vector<float> out = rig.render(700);
    EXPECT_EQ(out[500], 500.0f - kLine);
    EXPECT_EQ(out[599], 599.0f - kLine);
    EXPECT_EQ(out[600], 599.0f);
    EXPECT_EQ(out[650], 649.0f);
}

TEST(Delay, AModulationThatIsNotANumberReadsAsTheLongestDelay) {
    module_engine e;
    delay_rig<ug_delay> rig(e, "0.01", 0.5f);
    UPlug* input = rig.delay->get_plug(ug_delay::kModulationPlug);
    connector::disconnect(input->connectors().front());
    module_engine::wire(e.streaming([](sample_time) { return std::nanf(""); }), 0, rig.delay,
                        ug_delay::kModulationPlug);
    const std::vector<hit> expected = {{kImpulseAt + kLine, 1.0f}};
    EXPECT_EQ(hits(rig.render(600)), expected);
}

TEST(Delay, InterpolationSwitchedOnWhileRunningTakesEffectAtOnce) {
    // Impulses every 100 samples into a line read at offset 100 + 0.25 (see above); the
    // setting changes between host blocks, before the third impulse comes out.
    module_engine e(64, 65536.0);
    delay_rig<ug_delay2> rig(e, "0.0078125", 0.80419921875f,
                             [](sample_time t) { return t % 100 == 10 ? 1.0f : 0.0f; });
    rig.finish();
    e.start();
    e.run(576);
    module_engine::set_value(rig.delay, ug_delay::kInterpolatePlug, "1");
    e.run(1024 - 576);
    const std::vector<float> out = rig.out->span(0, 1024);
    EXPECT_EQ(out[422], 1.0f);  // 10 + 412, plain
    EXPECT_EQ(out[521], 0.0f);
    EXPECT_EQ(out[522], 1.0f);   // 110 + 412, plain
    EXPECT_EQ(out[621], 0.25f);  // 210 + 411, interpolated
    EXPECT_EQ(out[622], 0.75f);
}

TEST(Delay, ANewDelayTimeRestartsTheLineEmpty) {
    module_engine e;
    // Impulses at 10 and at 1000; the delay time changes from 0.01 s to 0.02 s at about 256,
    // while the first impulse is still in the line.
    delay_rig<ug_delay> rig(e, "0.01", 0.5f,
                            [](sample_time t) { return t == 10 || t == 1000 ? 1.0f : 0.0f; });
    rig.finish();
    e.start();
    e.run(256);
    module_engine::set_value(rig.delay, ug_delay::kDelayTimePlug, "0.02");
    e.run(2000 - 256);
    EXPECT_EQ(rig.delay->length(), 881);  // trunc(44100 x 0.0199999996)
    const std::vector<hit> expected = {{1000 + 881, 1.0f}};
    EXPECT_EQ(hits(rig.out->span(0, 2000)), expected);
}

TEST(Delay, VoiceCopyAllocatesItsOwnLineWhenItOpens) {
    module_engine e(64, 48000.0);
    delay_rig<ug_delay> rig(e, "0.5", 0.5f);
    rig.render(64);
    std::unique_ptr<ug_base> copy = rig.delay->create_instance();
    auto* fresh = dynamic_cast<ug_delay*>(copy.get());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->length(), 1);
    EXPECT_EQ(rig.delay->length(), 24000);
}

}  // namespace

namespace {

// --- numbers that are not numbers ---

// One NaN sample into a one-pole filter feeding a delay line whose feedback is 0, the input
// clean before and after: the output is finite again within a second and stays so.
TEST(Delay, OneNanThroughAFilterDoesNotStayInTheLine) {
    module_engine engine;
    constexpr sample_time kNanAt = 1000;
    auto* source = engine.streaming([](sample_time t) {
        return t == kNanAt ? std::numeric_limits<float>::quiet_NaN()
                           : 0.5f * static_cast<float>(std::sin(0.05 * static_cast<double>(t)));
    });
    auto* filter = engine.add<ug_filter_1pole>();
    auto* delay = engine.add<ug_delay>();
    module_engine::wire(source, 0, filter, ug_filter_1pole::kSignalPlug);
    module_engine::wire(filter, ug_filter_1pole::kOutputPlug, delay, ug_delay::kSignalInPlug);
    sample_sink* out = engine.sink_of(delay, ug_delay::kSignalOutPlug);
    module_engine::set_value(delay, ug_delay::kDelayTimePlug, "0.01");
    module_engine::apply_defaults(filter);
    module_engine::apply_defaults(delay);
    engine.start();
    const int rate = static_cast<int>(engine.sample_rate());
    // Two and a half seconds: within what the sink keeps.
    const int length = 2 * rate + rate / 2;
    engine.run(length);
    ASSERT_EQ(out->size(), static_cast<size_t>(length));
    const std::vector<float> samples = out->span(0, static_cast<size_t>(length));
    size_t last_non_finite = 0;
    for (size_t t = 0; t < samples.size(); ++t) {
        if (!std::isfinite(samples[t]))
            last_non_finite = t;
    }
    EXPECT_LT(last_non_finite, static_cast<size_t>(kNanAt + rate));
    // And it still sounds: the sine comes through the line after the event.
    float peak = 0.0f;
    for (size_t t = samples.size() - static_cast<size_t>(rate / 10); t < samples.size(); ++t)
        peak = std::max(peak, std::fabs(samples[t]));
    EXPECT_GT(peak, 0.1f);
}

// A NaN arriving straight at the line with a feedback of 0 is never heard again.
TEST(Delay, ANanAtTheInputNeverComesRoundAgain) {
    module_engine engine;
    delay_rig<ug_delay> rig(engine, "0.01", 0.0f, [](sample_time t) {
        return t == kImpulseAt ? std::numeric_limits<float>::quiet_NaN()
                               : (t == kImpulseAt + 1 ? 1.0f : 0.0f);
    });
    const std::vector<float> samples = rig.render(4 * kLine);
    for (size_t t = 0; t < samples.size(); ++t)
        ASSERT_TRUE(std::isfinite(samples[t])) << t;
    EXPECT_EQ(hits(samples).size(), 1u);  // the 1.0 behind it, once
}

}  // namespace
