// "1 Pole LP" and "1 Pole HP" on a running engine: the pins they describe, the pole they take
// from a pitch voltage (by the table, directly, and at one volt per kHz), the response measured
// on the output (-3 dB at the cutoff, 6 dB per octave beyond it), per-sample modulation, the
// settle-and-sleep scheme with its one-second checks, and recovery from NaN and silence.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "engine/lookup_table.h"
#include "modules/filter_test_rig.h"
#include "modules/signal/filters/ug_filter_1pole.h"
#include "modules/signal/filters/ug_filter_1pole_hp.h"

namespace {

using filter_test::filter_bench;
using filter_test::kVolt;
using filter_test::sine_amplitude;
using filter_test::to_db;

constexpr double kRate = 44100.0;
constexpr sample_time kOneSecond = 44100;

// exp(-2 pi f / SR) with the single-precision 2 pi, as the filter forms it.
double expected_pole(double hz, double rate = kRate) {
    return std::exp(-static_cast<double>(2.0f * 3.1415927f) * hz / rate);
}

// The response of y = s + a (y - s): (1 - a) / (1 - a z^-1); the highpass is 1 minus it.
double one_pole_gain(double a, double hz, bool lowpass, double rate = kRate) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * filter_test::kPi * hz / rate);
    const std::complex<double> low = (1.0 - a) / (1.0 - a * z1);
    return std::abs(lowpass ? low : 1.0 - low);
}

// When the hold that follows a settle check at `check` runs out, on engine blocks of `block`.
sample_time stop_time_after_check(sample_time check, int block) {
    return check % block == 0 ? check : (check / block + 1) * block;
}

// --- pins and type names ---

struct pin_row {
    const char* name;
    int direction;
    int type;
    const char* default_text;
    uint32_t flags;
    const char* list;
    const char* description;
};

TEST(OnePolePins, BothTypesDescribeTheSameFourPins) {
    const std::vector<pin_row> expected = {
        {"Signal", DR_IN, DT_AUDIO, "0", 0x200, "", ""},
        {"Pitch", DR_IN, DT_AUDIO, "5", 0x1, "",
         "Controls the Filter's 'Cutoff'. 1 Volt per Octave or 1 Volt / kHz switchable"},
        {"Output", DR_OUT, DT_AUDIO, "0", 0, "", ""},
        {"Freq Scale", DR_PARAMETER, DT_ENUM, "0", 0x1, "1 Volt/Octave, 1 Volt/kHz ",
         "Switches between 1 Volt per Octave or 1 Volt per kHz response."},
    };
    ug_filter_1pole low;
    ug_filter_1pole_hp high;
    for (ug_base* unit : {static_cast<ug_base*>(&low), static_cast<ug_base*>(&high)}) {
        std::vector<InterfaceObject> pins;
        unit->describe_plugs(pins);
        ASSERT_EQ(pins.size(), expected.size());
        for (size_t i = 0; i < pins.size(); ++i) {
            SCOPED_TRACE(expected[i].name);
            EXPECT_EQ(pins[i].Name(), expected[i].name);
            EXPECT_EQ(pins[i].Direction(), expected[i].direction);
            EXPECT_EQ(pins[i].Datatype(), expected[i].type);
            EXPECT_EQ(pins[i].DefaultText(), expected[i].default_text);
            EXPECT_EQ(pins[i].Flags(), expected[i].flags);
            EXPECT_EQ(pins[i].ChoiceText(), expected[i].list);
            EXPECT_EQ(pins[i].Description(), expected[i].description);
        }
        EXPECT_NE(pins[3].ValuePointer(), nullptr);  // binds the unit's scale setting
    }
}

TEST(OnePolePins, TypeNamesIdsAndFlavours) {
    EXPECT_EQ(ug_filter_1pole::kTypeName, "1 Pole LP");
    EXPECT_EQ(ug_filter_1pole::kModuleId, 58);
    EXPECT_EQ(ug_filter_1pole_hp::kTypeName, "1 Pole HP");
    EXPECT_EQ(ug_filter_1pole_hp::kModuleId, 101);
    ug_filter_1pole low;
    ug_filter_1pole_hp high;
    EXPECT_TRUE(low.is_lowpass());
    EXPECT_FALSE(high.is_lowpass());
    EXPECT_EQ(low.unit_class_name(), "ug_filter_1pole");
    EXPECT_EQ(high.unit_class_name(), "ug_filter_1pole_hp");
    auto copy = high.create_instance();
    auto* copied = dynamic_cast<ug_filter_1pole_hp*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_FALSE(copied->is_lowpass());
}

// --- the shared coefficient table ---

TEST(OnePoleTable, FilledOncePerSampleRateByThePitchLaw) {
    filter_bench<ug_filter_1pole> bench(kRate);
    bench.start();
    ULookup* table = bench.tables().float_table("1 pole l", 44100);
    ASSERT_TRUE(table->is_filled());
    ASSERT_EQ(table->size(), 514);
    EXPECT_FLOAT_EQ(table->GetValue(0), static_cast<float>(expected_pole(13.75)));
    EXPECT_FLOAT_EQ(table->GetValue(256), static_cast<float>(expected_pole(440.0)));
    EXPECT_FLOAT_EQ(table->GetValue(512), static_cast<float>(expected_pole(14080.0)));
    EXPECT_FLOAT_EQ(table->GetValue(513),
                    static_cast<float>(expected_pole(440.0 * std::exp2(5.0 + 10.0 / 512))));

    // At 22.05 kHz the top of the table is held at 0.495 of the rate.
    filter_bench<ug_filter_1pole> slow(22050.0);
    slow.start();
    ULookup* low_rate = slow.tables().float_table("1 pole l", 22050);
    ASSERT_TRUE(low_rate->is_filled());
    const float limit = static_cast<float>(expected_pole(0.495f * 22050.0f, 22050.0));
    EXPECT_FLOAT_EQ(low_rate->GetValue(512), limit);
    EXPECT_FLOAT_EQ(low_rate->GetValue(500), limit);  // 11.98 kHz asked
    EXPECT_FLOAT_EQ(low_rate->GetValue(256), static_cast<float>(expected_pole(440.0, 22050.0)));
}

// --- the pole from the pitch, measured on the output ---

struct pole_case {
    const char* scale;  // "Freq Scale" choice
    const char* pitch;  // volts
    double rate;
    double hz;         // expected cutoff
    double tolerance;  // on the measured pole
};

class OnePolePole : public ::testing::TestWithParam<pole_case> {};

// A step from 0 to 1 V at sample 1000: the first output sample is 0.1 x (1 - a) for the
// lowpass and 0.1 x a for the highpass.
TEST_P(OnePolePole, StepResponseShowsThePoleOfTheCutoff) {
    const pole_case c = GetParam();
    const double a = expected_pole(c.hz, c.rate);
    for (bool lowpass : {true, false}) {
        SCOPED_TRACE(lowpass ? "lowpass" : "highpass");
        auto measure = [&](auto& bench) {
            ASSERT_TRUE(bench.set(ug_filter_1pole::kPitchPlug, c.pitch));
            ASSERT_TRUE(bench.set(ug_filter_1pole::kFreqScalePlug, c.scale));
            bench.signal().hold(1000, 1.0f);
            bench.start();
            bench.run(1100);
            const double first = bench.out(1000) / kVolt;
            const double second = bench.out(1001) / kVolt;
            EXPECT_EQ(bench.out(999), 0.0f);
            if (lowpass) {
                EXPECT_NEAR(1.0 - first, a, c.tolerance);
                EXPECT_NEAR(1.0 - second, a * a, 2 * c.tolerance);
            } else {
                EXPECT_NEAR(first, a, c.tolerance);
                EXPECT_NEAR(second, a * a, 2 * c.tolerance);
            }
            EXPECT_NEAR(bench.filter().pole(), a, c.tolerance);
        };
        if (lowpass) {
            filter_bench<ug_filter_1pole> bench(c.rate);
            measure(bench);
        } else {
            filter_bench<ug_filter_1pole_hp> bench(c.rate);
            measure(bench);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    PitchAndScale, OnePolePole,
    ::testing::Values(pole_case{"0", "5", kRate, 440.0, 1e-6},     // table, on a grid point
                      pole_case{"0", "6", kRate, 880.0, 2e-5},     // table, interpolated
                      pole_case{"0", "0", kRate, 13.75, 1e-6},     // bottom of the table
                      pole_case{"0", "10", kRate, 14080.0, 1e-6},  // top of the table
                      pole_case{"0", "12", kRate, 14080.0, 1e-6},  // above 10 V acts as 10 V
                      pole_case{"0", "-1", kRate, 6.875, 1e-7},    // negative: computed directly
                      pole_case{"0", "10", 22050.0, 0.495 * 22050.0,
                                1e-6},                            // table held at 0.495 SR
                      pole_case{"0", "5", 96000.0, 440.0, 1e-6},  // a table of its own rate
                      pole_case{"1", "0.5", kRate, 500.0, 1e-6},  // 1 V per kHz
                      pole_case{"1", "1", kRate, 1000.0, 1e-6},
                      pole_case{"1", "30", kRate, 0.495 * kRate, 1e-6},  // limited below Nyquist
                      pole_case{"1", "-0.5", kRate, 0.0, 1e-7}));        // no negative frequencies

// --- the response measured with sines ---

// The gain in dB of a filter of type Filter for a 1 V sine at hz, over samples 4096..16384.
template <class Filter>
double measured_gain_db(const char* pitch, double hz, const char* scale = "0") {
    filter_bench<Filter> bench(kRate);
    EXPECT_TRUE(bench.set(ug_filter_1pole::kPitchPlug, pitch));
    EXPECT_TRUE(bench.set(ug_filter_1pole::kFreqScalePlug, scale));
    bench.signal().sine(0, 1.0f, hz);
    bench.start();
    bench.run(16384);
    return to_db(sine_amplitude(bench.out(), 4096, 16384, hz, kRate) / kVolt);
}

TEST(OnePoleResponse, LowpassIsThreeDecibelsDownAtItsCutoff) {
    const double at_cutoff = measured_gain_db<ug_filter_1pole>("5", 440.0);
    EXPECT_NEAR(at_cutoff, -3.0, 0.05);
    EXPECT_NEAR(at_cutoff, to_db(one_pole_gain(expected_pole(440.0), 440.0, true)), 0.01);
    EXPECT_NEAR(measured_gain_db<ug_filter_1pole>("5", 20.0), 0.0, 0.02);
}

TEST(OnePoleResponse, LowpassFallsSixDecibelsPerOctaveAboveTheCutoff) {
    // Cutoff 55 Hz (2 V): the octaves 880-1760-3520 Hz lie on the slope.
    const double a = expected_pole(55.0);
    double previous = 0.0;
    for (double hz : {880.0, 1760.0, 3520.0}) {
        SCOPED_TRACE(hz);
        const double db = measured_gain_db<ug_filter_1pole>("2", hz);
        EXPECT_NEAR(db, to_db(one_pole_gain(a, hz, true)), 0.01);
        if (hz > 880.0) {
            EXPECT_NEAR(db - previous, -6.0, 0.25);
        }
        previous = db;
    }
    // A decade above the cutoff: about 20 dB down.
    EXPECT_NEAR(measured_gain_db<ug_filter_1pole>("2", 550.0), -20.0, 0.3);
}

TEST(OnePoleResponse, HighpassMirrorsTheLowpass) {
    const double at_cutoff = measured_gain_db<ug_filter_1pole_hp>("5", 440.0);
    // Input minus the lowpass: a little more than 3 dB down at the cutoff.
    EXPECT_NEAR(at_cutoff, -3.3, 0.1);
    EXPECT_NEAR(at_cutoff, to_db(one_pole_gain(expected_pole(440.0), 440.0, false)), 0.01);
    // Cutoff 3520 Hz (8 V): 6 dB per octave rising below it.
    const double a = expected_pole(3520.0);
    const double low = measured_gain_db<ug_filter_1pole_hp>("8", 110.0);
    const double mid = measured_gain_db<ug_filter_1pole_hp>("8", 220.0);
    EXPECT_NEAR(low, to_db(one_pole_gain(a, 110.0, false)), 0.01);
    EXPECT_NEAR(mid - low, 6.0, 0.1);
    EXPECT_NEAR(measured_gain_db<ug_filter_1pole_hp>("8", 8000.0),
                to_db(one_pole_gain(a, 8000.0, false)), 0.01);
}

TEST(OnePoleResponse, FreqScaleOneVoltPerKilohertzPutsTheCutoffAtOneKilohertz) {
    const double a = expected_pole(1000.0);
    const double at_cutoff = measured_gain_db<ug_filter_1pole>("1", 1000.0, "1");
    EXPECT_NEAR(at_cutoff, to_db(one_pole_gain(a, 1000.0, true)), 0.01);
    EXPECT_NEAR(at_cutoff, -3.0, 0.1);
    // The same 1 V at one volt per octave is 27.5 Hz: far lower.
    EXPECT_LT(measured_gain_db<ug_filter_1pole>("1", 1000.0, "0"), -30.0);
}

// --- modulation ---

TEST(OnePoleModulation, StreamingPitchMovesThePoleEverySample) {
    filter_bench<ug_filter_1pole> bench(kRate);
    filter_test::scripted_source* pitch = bench.drive(ug_filter_1pole::kPitchPlug);
    pitch->ramp(0, 3.0f, 0.004);  // 3 V rising 4 V per 1000 samples
    bench.signal().hold(0, 1.0f);
    bench.signal().hold(500, 0.0f);  // from here y = a x y: each sample shows its pole
    bench.start();
    bench.run(1000);
    EXPECT_EQ(bench.filter().current_process_routine(),
              static_cast<ug_base::process_routine>(&ug_filter_1pole::process_lowpass_modulated));
    const ULookup* table = bench.tables().float_table("1 pole l", 44100);
    for (sample_time t = 501; t < 800; ++t) {
        const float p = pitch->value_at(t);
        // The pole of this sample's pitch, read linearly between the table's 512 points.
        const float position = p * 512.0f;
        const int i = static_cast<int>(position);
        const double fraction = position - static_cast<float>(i);
        const double low = expected_pole(440.0 * std::exp2(i / 51.2 - 5.0));
        const double high = expected_pole(440.0 * std::exp2((i + 1) / 51.2 - 5.0));
        const double expected = low + fraction * (high - low);
        EXPECT_NEAR(table->Interpolate(p), expected, 1e-6);
        const double measured = static_cast<double>(bench.out(t)) / bench.out(t - 1);
        ASSERT_NEAR(measured, expected, 1e-6) << t;
    }
}

TEST(OnePoleModulation, SteadyStreamingPitchSoundsLikeTheStaticPitch) {
    filter_bench<ug_filter_1pole> fixed(kRate);
    filter_bench<ug_filter_1pole> streamed(kRate);
    fixed.set(ug_filter_1pole::kPitchPlug, "4");
    streamed.drive(ug_filter_1pole::kPitchPlug)->steady(0, 4.0f);
    for (auto* bench : {&fixed, &streamed}) {
        bench->signal().sine(0, 2.0f, 300.0);
        bench->start();
        bench->run(4096);
    }
    EXPECT_EQ(streamed.filter().current_process_routine(),
              static_cast<ug_base::process_routine>(&ug_filter_1pole::process_lowpass_modulated));
    EXPECT_EQ(fixed.filter().current_process_routine(),
              static_cast<ug_base::process_routine>(&ug_filter_1pole::process_lowpass));
    for (sample_time t = 0; t < 4096; ++t) {
        ASSERT_NEAR(streamed.out(t), fixed.out(t), 2e-7) << t;
    }
}

TEST(OnePoleModulation, FreqScaleSwitchedWhileRunningMovesTheCutoff) {
    filter_bench<ug_filter_1pole> bench(kRate);
    bench.set(ug_filter_1pole::kPitchPlug, "0.5");
    bench.set(ug_filter_1pole::kFreqScalePlug, "0");
    bench.signal().hold(1000, 1.0f);
    bench.signal().hold(3000, 2.0f);
    bench.start();
    bench.run(2048);
    ASSERT_TRUE(bench.set(ug_filter_1pole::kFreqScalePlug, "1"));
    bench.run(2048);
    EXPECT_EQ(bench.filter().freq_scale(), ug_filter::kVoltPerKhz);
    // 0.5 V: 440 x 2^-4.5 Hz at one volt per octave, then 500 Hz at one volt per kHz.
    const double before = 1.0 - bench.out(1000) / kVolt;
    EXPECT_NEAR(before, expected_pole(440.0 * std::exp2(-4.5)), 1e-6);
    const double s = 2.0 * kVolt;
    const double after = (bench.out(3001) - s) / (bench.out(3000) - s);
    EXPECT_NEAR(after, expected_pole(500.0), 1e-5);
}

// --- settling and sleeping ---

TEST(OnePoleSettle, StaticInputSettlesHoldsOneBlockAndSleeps) {
    for (int host_block : {64, 100, 96}) {
        SCOPED_TRACE(host_block);
        filter_bench<ug_filter_1pole> bench(kRate, host_block);
        bench.set(ug_filter_1pole::kPitchPlug, "5");
        bench.signal().hold(0, 2.0f);
        bench.start();
        bench.run_until(kOneSecond - bench.block());
        EXPECT_FALSE(bench.filter().is_settled());
        EXPECT_EQ(bench.filter().pending_event_count(), 1u);  // the check due at one second
        bench.run_until(kOneSecond + 4 * bench.block());
        EXPECT_TRUE(bench.filter().is_settled());
        EXPECT_TRUE(bench.filter().is_sleeping());
        EXPECT_EQ(bench.filter().pending_event_count(), 0u);
        // Held from the check for one engine block: announced static where that block ends.
        const sample_time stop = stop_time_after_check(kOneSecond, bench.block());
        EXPECT_EQ(bench.announced(),
                  (std::vector<std::pair<sample_time, int>>{{0, ST_RUN}, {stop, ST_STOP}}));
        EXPECT_EQ(bench.filter().state(), 2.0f * kVolt);
        for (sample_time t = kOneSecond; t < bench.clock(); ++t) {
            ASSERT_EQ(bench.out(t), 2.0f * kVolt) << t;
        }
        EXPECT_NEAR(bench.out(200), 2.0f * kVolt, 1e-6);
    }
}

TEST(OnePoleSettle, HighpassSettlesToExactlyZero) {
    filter_bench<ug_filter_1pole_hp> bench(kRate);
    bench.set(ug_filter_1pole::kPitchPlug, "0");  // 13.75 Hz: a slow decay
    bench.signal().hold(0, 2.0f);
    bench.start();
    bench.run_until(kOneSecond + 4 * bench.block());
    EXPECT_GT(bench.out(1000), 0.01f);
    EXPECT_TRUE(bench.filter().is_sleeping());
    for (sample_time t = kOneSecond; t < bench.clock(); ++t) {
        ASSERT_EQ(bench.out(t), 0.0f) << t;
    }
}

TEST(OnePoleSettle, ChecksComeOneSecondApartUntilTheStateHasConverged) {
    // 1 Hz at one volt per kHz: a second after the step the state is still 2e-5 away from the
    // 0.1 V input (no settle); two seconds after it is within the threshold but not yet equal,
    // and the output steps onto the input exactly.
    filter_bench<ug_filter_1pole> bench(kRate);
    bench.set(ug_filter_1pole::kPitchPlug, "0.001");
    bench.set(ug_filter_1pole::kFreqScalePlug, "1");
    bench.signal().hold(0, 0.1f);
    bench.start();
    bench.run_until(2 * kOneSecond - bench.block());
    EXPECT_FALSE(bench.filter().is_settled());
    EXPECT_FALSE(bench.filter().is_sleeping());
    const float v = 0.1f * kVolt;
    EXPECT_GT(std::fabs(bench.out(kOneSecond + 100) - v), 1.5e-6f);
    bench.run_until(2 * kOneSecond + 4 * bench.block());
    EXPECT_TRUE(bench.filter().is_sleeping());
    const float before = bench.out(2 * kOneSecond - 1);
    EXPECT_NE(before, v);
    EXPECT_LT(std::fabs(before - v), 1.5e-6f);
    for (sample_time t = 2 * kOneSecond; t < bench.clock(); ++t) {
        ASSERT_EQ(bench.out(t), v) << t;
    }
    const sample_time stop = stop_time_after_check(2 * kOneSecond, bench.block());
    EXPECT_EQ(bench.announced(),
              (std::vector<std::pair<sample_time, int>>{{0, ST_RUN}, {stop, ST_STOP}}));
}

TEST(OnePoleSettle, ANewInputWakesItAndRestartsTheChecksASecondLater) {
    filter_bench<ug_filter_1pole> bench(kRate);
    bench.set(ug_filter_1pole::kPitchPlug, "5");
    bench.signal().hold(0, 2.0f);
    bench.signal().hold(100000, 1.0f);
    bench.start();
    bench.run_until(100000 - bench.block());
    ASSERT_TRUE(bench.filter().is_sleeping());
    bench.run_until(100000 + bench.block());
    EXPECT_FALSE(bench.filter().is_sleeping());
    EXPECT_FALSE(bench.filter().is_settled());
    EXPECT_LT(bench.out(100001), 2.0f * kVolt);
    bench.run_until(100000 + kOneSecond + 4 * bench.block());
    EXPECT_TRUE(bench.filter().is_sleeping());
    EXPECT_EQ(bench.out(bench.clock() - 1), 1.0f * kVolt);
    const sample_time first_stop = stop_time_after_check(kOneSecond, bench.block());
    const sample_time second_stop = stop_time_after_check(100000 + kOneSecond, bench.block());
    EXPECT_EQ(bench.announced(),
              (std::vector<std::pair<sample_time, int>>{
                  {0, ST_RUN}, {first_stop, ST_STOP}, {100000, ST_RUN}, {second_stop, ST_STOP}}));
}

TEST(OnePoleSettle, StreamingInputNeverSettlesAndSettlesOnceItStops) {
    filter_bench<ug_filter_1pole> bench(kRate);
    bench.set(ug_filter_1pole::kPitchPlug, "5");
    bench.signal().sine(0, 2.0f, 200.0);
    bench.signal().hold(110250, 0.0f);  // at 2.5 s
    bench.start();
    for (int second = 1; second <= 2; ++second) {
        bench.run_until(second * kOneSecond + 2 * bench.block());
        EXPECT_FALSE(bench.filter().is_sleeping());
        EXPECT_EQ(bench.filter().pending_event_count(), 1u);
    }
    bench.run_until(3 * kOneSecond + 4 * bench.block());
    EXPECT_TRUE(bench.filter().is_sleeping());
    EXPECT_EQ(bench.out(3 * kOneSecond), 0.0f);
    EXPECT_EQ(bench.announced(),
              (std::vector<std::pair<sample_time, int>>{
                  {0, ST_RUN}, {stop_time_after_check(3 * kOneSecond, bench.block()), ST_STOP}}));
}

TEST(OnePoleSettle, PitchChangeWhileSettledKeepsItAsleep) {
    filter_bench<ug_filter_1pole> bench(kRate);
    bench.set(ug_filter_1pole::kPitchPlug, "5");
    bench.signal().hold(0, 2.0f);
    bench.signal().hold(2 * kOneSecond, 1.0f);
    bench.start();
    bench.run_until(kOneSecond + 4 * bench.block());
    ASSERT_TRUE(bench.filter().is_sleeping());
    ASSERT_TRUE(bench.set(ug_filter_1pole::kPitchPlug, "7"));
    bench.run(4 * bench.block());
    EXPECT_TRUE(bench.filter().is_settled());
    EXPECT_TRUE(bench.filter().is_sleeping());
    EXPECT_EQ(bench.out(bench.clock() - 1), 2.0f * kVolt);
    // The new cutoff (1760 Hz) is in force when the input moves again.
    bench.run_until(2 * kOneSecond + 2 * bench.block());
    const double s = 1.0 * kVolt;
    const double a = (bench.out(2 * kOneSecond) - s) / (2.0 * kVolt - s);
    EXPECT_NEAR(a, expected_pole(1760.0), 1e-5);
}

// --- safety ---

TEST(OnePoleSafety, NaNStateIsClearedAtTheNextCheck) {
    filter_bench<ug_filter_1pole> bench(kRate);
    bench.set(ug_filter_1pole::kPitchPlug, "5");
    bench.signal().hold(1000, std::numeric_limits<float>::quiet_NaN());
    bench.signal().hold(2000, 0.5f);
    bench.start();
    bench.run_until(2 * kOneSecond + 4 * bench.block());
    EXPECT_TRUE(std::isnan(bench.out(1000)));
    EXPECT_TRUE(std::isnan(bench.out(kOneSecond - 1)));  // carried until the check
    EXPECT_EQ(filter_test::count_bad_samples(bench.out(), kOneSecond, bench.out().size()), 0u);
    // Restarted from 0 at the check, it converges on the input and settles a second later.
    EXPECT_NEAR(bench.out(kOneSecond), 0.5f * kVolt * (1.0 - expected_pole(440.0)), 1e-7);
    EXPECT_TRUE(bench.filter().is_sleeping());
    EXPECT_EQ(bench.out(bench.clock() - 1), 0.5f * kVolt);
}

TEST(OnePoleSafety, SilenceAfterABurstEndsInExactZerosWithoutDenormals) {
    for (bool lowpass : {true, false}) {
        SCOPED_TRACE(lowpass ? "lowpass" : "highpass");
        auto check = [](auto& bench) {
            bench.set(ug_filter_1pole::kPitchPlug, "0");
            bench.signal().sine(0, 5.0f, 100.0);
            bench.signal().hold(1000, 0.0f);
            bench.start();
            bench.run_until(2 * kOneSecond + 4 * bench.block());
            EXPECT_EQ(filter_test::count_bad_samples(bench.out(), 0, bench.out().size()), 0u);
            EXPECT_TRUE(bench.filter().is_sleeping());
            EXPECT_EQ(bench.filter().state(), 0.0f);
            EXPECT_EQ(bench.out(bench.clock() - 1), 0.0f);
        };
        if (lowpass) {
            filter_bench<ug_filter_1pole> bench(kRate);
            check(bench);
        } else {
            filter_bench<ug_filter_1pole_hp> bench(kRate);
            check(bench);
        }
    }
}

TEST(FilterFamily, DenormalBiasFlushesOnlyTinyValues) {
    EXPECT_EQ(ug_filter::denormal_bias(std::numeric_limits<float>::denorm_min()), 0.0f);
    EXPECT_EQ(ug_filter::denormal_bias(-1e-30f), 0.0f);
    EXPECT_EQ(ug_filter::denormal_bias(1e-26f), 0.0f);
    EXPECT_EQ(ug_filter::denormal_bias(0.25f), 0.25f);
    EXPECT_EQ(ug_filter::denormal_bias(-3e-7f), -3e-7f);
    EXPECT_NE(ug_filter::denormal_bias(1e-17f), 0.0f);
}

TEST(FilterFamily, PitchLawAndCutoffLimit) {
    EXPECT_FLOAT_EQ(ug_filter::pitch_to_hz(0.5f, ug_filter::kVoltPerOctave), 440.0f);
    EXPECT_FLOAT_EQ(ug_filter::pitch_to_hz(0.6f, ug_filter::kVoltPerOctave), 880.0f);
    EXPECT_FLOAT_EQ(ug_filter::pitch_to_hz(-0.1f, ug_filter::kVoltPerOctave), 6.875f);
    EXPECT_FLOAT_EQ(ug_filter::pitch_to_hz(0.05f, ug_filter::kVoltPerKhz), 500.0f);
    // A hundredth of a volt keeps its twelve cents however high the pitch.
    EXPECT_NEAR(std::log2(ug_filter::pitch_to_hz(0.901f, ug_filter::kVoltPerOctave) /
                          ug_filter::pitch_to_hz(0.9f, ug_filter::kVoltPerOctave)) *
                    1200.0,
                12.0, 0.01);
    EXPECT_EQ(ug_filter::limit_cutoff_hz(30000.0f, 44100.0f), 0.495f * 44100.0f);
    EXPECT_EQ(ug_filter::limit_cutoff_hz(-5.0f, 44100.0f), 0.0f);
    EXPECT_EQ(ug_filter::limit_cutoff_hz(std::numeric_limits<float>::infinity(), 44100.0f),
              0.495f * 44100.0f);
    EXPECT_EQ(ug_filter::limit_cutoff_hz(1000.0f, 44100.0f), 1000.0f);
}

}  // namespace
