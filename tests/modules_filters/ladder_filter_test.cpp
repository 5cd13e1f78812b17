// "Moog Filter" on a running engine: its pins, its two shared tables, the response measured on
// the output against the ladder's small-signal model (cutoff and a 24 dB per octave slope),
// cutoff against pitch voltage and "Freq Scale", resonance lifting the cutoff up to
// self-oscillation, per-sample modulation, settling on its own output and sleeping, and
// recovery from NaN and silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/lookup_table.h"
#include "modules/filter_test_rig.h"
#include "modules/signal/filters/ug_filter_biquad.h"
#include "platform/denormals.h"

namespace {

using filter_test::filter_bench;
using filter_test::kVolt;
using filter_test::sine_amplitude;
using filter_test::to_db;
using Ladder = ug_filter_biquad;

constexpr double kRate = 44100.0;
constexpr sample_time kOneSecond = 44100;

// The stage coefficients for a cutoff in Hz, as the ladder forms them from u = f / (SR / 2).
struct stage {
    float k;
    float p;
    float scale;
};
stage stage_for(double hz, double rate = kRate) {
    const float u = static_cast<float>(2.0 * hz / rate);
    stage s;
    s.k = 3.6f * u - 1.6f * (u * u) - 1.0f;
    s.p = (s.k + 1.0f) * 0.5f;
    s.scale = std::exp((1.0f - s.p) * 1.386249f);
    return s;
}

// Small-signal response of the ladder: four stages p (1 + z^-1) / (1 + k z^-1) inside a loop
// that subtracts feedback x the last stage's previous output.
double ladder_gain(const stage& s, double resonance, double hz, double rate = kRate) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * filter_test::kPi * hz / rate);
    const std::complex<double> g =
        static_cast<double>(s.p) * (1.0 + z1) / (1.0 + static_cast<double>(s.k) * z1);
    const std::complex<double> g4 = g * g * g * g;
    const double feedback = resonance * static_cast<double>(s.scale);
    return std::abs(g4 / (1.0 + feedback * z1 * g4));
}

// The gain in dB for a small sine (0.1 V unless asked) at hz, fitted over the second half of
// the run; small enough that the soft clip stays out of the way.
double measured_gain_db(const char* pitch, const char* resonance, double hz,
                        const char* scale = "0", sample_time length = 16384,
                        float amplitude_volts = 0.1f) {
    filter_bench<Ladder> bench(kRate);
    EXPECT_TRUE(bench.set(Ladder::kPitchPlug, pitch));
    EXPECT_TRUE(bench.set(Ladder::kResonancePlug, resonance));
    EXPECT_TRUE(bench.set(Ladder::kFreqScalePlug, scale));
    bench.signal().sine(0, amplitude_volts, hz);
    bench.start();
    bench.run(length);
    const auto half = static_cast<size_t>(length / 2);
    return to_db(sine_amplitude(bench.out(), half, 2 * half, hz, kRate) /
                 (amplitude_volts * kVolt));
}

// The frequency near the cutoff where the model's response peaks, to the hertz.
double model_peak_hz(const stage& s, double resonance, double cutoff_hz) {
    double best = cutoff_hz;
    for (double hz = 0.5 * cutoff_hz; hz < 1.5 * cutoff_hz; hz += 1.0) {
        if (ladder_gain(s, resonance, hz) > ladder_gain(s, resonance, best)) {
            best = hz;
        }
    }
    return best;
}

// When the hold that follows a settle check at `check` runs out, on engine blocks of `block`.
sample_time stop_time_after_check(sample_time check, int block) {
    return check % block == 0 ? check : (check / block + 1) * block;
}

// The outputs of two benches, sample for sample.
template <class A, class B>
float largest_difference(const A& a, const B& b, sample_time count) {
    float largest = 0.0f;
    for (sample_time t = 0; t < count; ++t) {
        largest = std::max(largest, std::fabs(a.out(t) - b.out(t)));
    }
    return largest;
}

// --- pins, type names, tables ---

struct pin_row {
    const char* name;
    int direction;
    int type;
    const char* default_text;
    uint32_t flags;
    const char* list;
    const char* description;
};

TEST(LadderPins, DescribesTheSevenPins) {
    const std::vector<pin_row> expected = {
        {"Signal", DR_IN, DT_AUDIO, "0", 0x200, "", ""},
        {"Pitch", DR_IN, DT_AUDIO, "5", 0x1, "",
         "Controls the Filter's 'Cutoff'. 1 Volt per Octave or 1 Volt / kHz switchable"},
        {"Resonance", DR_IN, DT_AUDIO, "5", 0x1, "", "Emphasises the Cutoff frequency"},
        {"Output", DR_OUT, DT_AUDIO, "0", 0, "", ""},
        {"Mode", DR_IN, DT_ENUM, "0", 0x100, "4 Pole LP", "Not used at present"},
        {"Boost/Cut", DR_IN, DT_AUDIO, "0", 0x101, "10,-10,10,-10",
         "For Parametric Filters, +ve = boost, -ve = cut. NOT USED AT PRESENT"},
        {"Freq Scale", DR_PARAMETER, DT_ENUM, "0", 0, "1 Volt/Octave, 1 Volt/kHz ",
         "Switches between 1 Volt per Octave or 1 Volt per kHz response."},
    };
    Ladder ladder;
    std::vector<InterfaceObject> pins;
    ladder.describe_plugs(pins);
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
    EXPECT_NE(pins[Ladder::kModePlug].ValuePointer(), nullptr);
    EXPECT_NE(pins[Ladder::kFreqScalePlug].ValuePointer(), nullptr);
}

TEST(LadderPins, OneClassForTheCurrentAndTheTwoObsoleteTypes) {
    EXPECT_EQ(Ladder::kTypeName, "Moog Filter");
    EXPECT_EQ(Ladder::kModuleId, 48);
    EXPECT_EQ(Ladder::kObsoleteTypeName, "Filter obs");
    EXPECT_EQ(Ladder::kObsoleteModuleId, 25);
    EXPECT_EQ(Ladder::kObsoleteType2Name, "Filter2 obsolete");
    EXPECT_EQ(Ladder::kObsoleteType2ModuleId, 21);
    Ladder ladder;
    EXPECT_EQ(ladder.unit_class_name(), "ug_filter_biquad");
    EXPECT_NE(dynamic_cast<Ladder*>(ladder.create_instance().get()), nullptr);
}

TEST(LadderTables, BothTablesFollowThePitchLawUpToHalfTheRate) {
    filter_bench<Ladder> bench(kRate);
    bench.start();
    ULookup* scale = bench.tables().float_table("Moog LP Scale", 44100);
    ULookup* kp = bench.tables().float_table("Moog LP kp", 44100);
    ASSERT_TRUE(scale->is_filled());
    ASSERT_TRUE(kp->is_filled());
    ASSERT_EQ(scale->size(), 514);
    ASSERT_EQ(kp->size(), 514);
    for (int i : {0, 128, 256, 400, 512}) {
        SCOPED_TRACE(i);
        const stage s = stage_for(440.0 * std::exp2(i / 51.2 - 5.0));
        EXPECT_FLOAT_EQ(kp->GetValue(i), s.k);
        EXPECT_FLOAT_EQ(scale->GetValue(i), s.scale);
    }
    // At the bottom the scale is close to 4: full resonance is where the ladder oscillates.
    EXPECT_NEAR(scale->GetValue(0), 4.0f, 0.01f);

    // At 22.05 kHz the top entries are held at half the rate: u = 1, k = 1 and a scale of 1.
    filter_bench<Ladder> slow(22050.0);
    slow.start();
    EXPECT_FLOAT_EQ(slow.tables().float_table("Moog LP kp", 22050)->GetValue(512), 1.0f);
    EXPECT_FLOAT_EQ(slow.tables().float_table("Moog LP Scale", 22050)->GetValue(512), 1.0f);
}

// --- response ---

TEST(LadderResponse, FourPolesMatchTheModelAndFallTwentyFourDecibelsPerOctave) {
    const stage s = stage_for(440.0);
    EXPECT_NEAR(measured_gain_db("5", "0", 20.0), 0.0, 0.05);
    double previous = 0.0;
    for (double hz : {20.0, 110.0, 440.0, 1760.0, 3520.0}) {
        SCOPED_TRACE(hz);
        const double db = measured_gain_db("5", "0", hz);
        EXPECT_NEAR(db, to_db(ladder_gain(s, 0.0, hz)), 0.01);
        if (hz == 3520.0) {
            EXPECT_NEAR(db - previous, -24.0, 1.0);  // an octave well above the cutoff
        }
        previous = db;
    }
    // About 9.4 dB down at the cutoff without resonance.
    EXPECT_NEAR(measured_gain_db("5", "0", 440.0), -9.44, 0.05);
}

TEST(LadderResponse, CutoffFollowsThePitchVoltage) {
    for (const auto& [pitch, hz] : std::vector<std::pair<const char*, double>>{
             {"3", 110.0}, {"4", 220.0}, {"7", 1760.0}, {"-1", 6.875}}) {
        SCOPED_TRACE(pitch);
        // -1 V (6.875 Hz) is computed directly; its slow response needs a longer run.
        const sample_time length = hz < 10.0 ? 4 * kOneSecond : 16384;
        const stage s = stage_for(hz);
        EXPECT_NEAR(measured_gain_db(pitch, "0", hz, "0", length), to_db(ladder_gain(s, 0.0, hz)),
                    0.02);
        EXPECT_NEAR(measured_gain_db(pitch, "0", 2 * hz, "0", length),
                    to_db(ladder_gain(s, 0.0, 2 * hz)), 0.02);
    }
}

TEST(LadderResponse, OneVoltPerKilohertzGivesTheSameFilterAsTheEquivalentPitch) {
    filter_bench<Ladder> octave(kRate);
    filter_bench<Ladder> khz(kRate);
    octave.set(Ladder::kPitchPlug, "5");
    khz.set(Ladder::kPitchPlug, "0.44");
    khz.set(Ladder::kFreqScalePlug, "1");
    for (auto* bench : {&octave, &khz}) {
        bench->set(Ladder::kResonancePlug, "6");
        bench->signal().sine(0, 2.0f, 500.0);
        bench->start();
        bench->run(8192);
    }
    EXPECT_EQ(khz.filter().freq_scale(), ug_filter::kVoltPerKhz);
    EXPECT_LT(largest_difference(octave, khz, 8192), 2e-6f);
    EXPECT_NEAR(measured_gain_db("1", "0", 1000.0, "1"),
                to_db(ladder_gain(stage_for(1000.0), 0.0, 1000.0)), 0.02);
}

TEST(LadderResponse, PitchesBeyondTheLimitsActAsTheLimits) {
    struct limit_case {
        const char* scale;
        const char* beyond;
        const char* at;
    };
    for (const limit_case& c : {limit_case{"0", "12", "10"}, limit_case{"1", "30", "25"}}) {
        SCOPED_TRACE(c.beyond);
        filter_bench<Ladder> beyond(kRate);
        filter_bench<Ladder> at(kRate);
        beyond.set(Ladder::kPitchPlug, c.beyond);
        at.set(Ladder::kPitchPlug, c.at);
        for (auto* bench : {&beyond, &at}) {
            bench->set(Ladder::kFreqScalePlug, c.scale);
            bench->set(Ladder::kResonancePlug, "3");
            bench->signal().sine(0, 2.0f, 3000.0);
            bench->start();
            bench->run(4096);
        }
        EXPECT_EQ(largest_difference(beyond, at, 4096), 0.0f);
    }
    // At one volt per kHz the cutoff stops at 0.495 of the rate: u = 0.99.
    filter_bench<Ladder> top(kRate);
    top.set(Ladder::kPitchPlug, "30");
    top.set(Ladder::kFreqScalePlug, "1");
    top.start();
    top.run(64);
    EXPECT_FLOAT_EQ(top.filter().stage_k(), 3.6f * 0.99f - 1.6f * (0.99f * 0.99f) - 1.0f);
}

// --- resonance ---

TEST(LadderResonance, RaisesTheCutoffTowardsAPeak) {
    const stage s = stage_for(440.0);
    double previous = -100.0;
    for (const auto& [volts, r] : std::vector<std::pair<const char*, double>>{
             {"0", 0.0}, {"2.5", 0.25}, {"5", 0.5}, {"7.5", 0.75}}) {
        SCOPED_TRACE(volts);
        const double db = measured_gain_db("5", volts, 440.0);
        EXPECT_NEAR(db, to_db(ladder_gain(s, r, 440.0)), 0.05);
        EXPECT_GT(db, previous + 2.0);
        previous = db;
    }
    // At 9 V a narrow peak a little above the cutoff stands well above the pass band (so close
    // to oscillation that a 10 mV sine is needed to keep the soft clip out of the measurement).
    const double peak_hz = model_peak_hz(s, 0.9, 440.0);
    EXPECT_GT(peak_hz, 440.0);
    const double peak = measured_gain_db("5", "9", peak_hz, "0", 2 * kOneSecond, 0.01f);
    EXPECT_NEAR(peak, to_db(ladder_gain(s, 0.9, peak_hz)), 0.01);
    EXPECT_GT(peak, 10.0);
}

TEST(LadderResonance, FullResonanceOscillatesOnItsOwnWithinTheClip) {
    filter_bench<Ladder> bench(kRate);
    bench.set(Ladder::kPitchPlug, "5");
    bench.set(Ladder::kResonancePlug, "10");
    bench.signal().sine(0, 1.0f, 100.0);  // a short kick, then silence
    bench.signal().hold(100, 0.0f);
    bench.start();
    bench.run_until(3 * kOneSecond);
    auto rms = [&](sample_time from, sample_time to) {
        double sum = 0.0;
        for (sample_time t = from; t < to; ++t) {
            sum += static_cast<double>(bench.out(t)) * bench.out(t);
        }
        return std::sqrt(sum / static_cast<double>(to - from));
    };
    const double second = rms(kOneSecond, 2 * kOneSecond);
    const double third = rms(2 * kOneSecond, 3 * kOneSecond);
    EXPECT_GT(third, 0.5 * kVolt);
    EXPECT_NEAR(third / second, 1.0, 0.01);  // sustained, neither growing nor dying
    int rising = 0;
    float peak = 0.0f;
    for (sample_time t = 2 * kOneSecond; t < 3 * kOneSecond; ++t) {
        rising += bench.out(t - 1) < 0.0f && bench.out(t) >= 0.0f;
        peak = std::max(peak, std::fabs(bench.out(t)));
    }
    EXPECT_GE(rising, 440);  // near the cutoff, a little above it
    EXPECT_LE(rising, 540);
    EXPECT_LT(peak, 0.9429f);  // the cubic's largest value, at the square root of 2
    EXPECT_FALSE(bench.filter().is_sleeping());
    EXPECT_EQ(bench.filter().pending_event_count(), 1u);
}

// --- modulation ---

// The ladder step on floats with coefficients straight from the formulas, for reference.
struct reference_ladder {
    float w0 = 0, y1 = 0, y2 = 0, y3 = 0, y4 = 0;
    float step(float s, const stage& c, float resonance) {
        const float w = s - resonance * c.scale * y4;
        const float n1 = (w + w0) * c.p - c.k * y1;
        const float n2 = (n1 + y1) * c.p - c.k * y2;
        const float n3 = (n2 + y2) * c.p - c.k * y3;
        const float v = (n3 + y3) * c.p - c.k * y4;
        float out = v - v * v * v * 0.16666667f;
        if (std::signbit(out) != std::signbit(v)) {
            out = 0.0f;
        }
        w0 = w;
        y1 = n1;
        y2 = n2;
        y3 = n3;
        y4 = out;
        return out;
    }
};

TEST(LadderModulation, StreamingPitchRetunesEverySample) {
    filter_bench<Ladder> bench(kRate);
    filter_test::scripted_source* pitch = bench.drive(Ladder::kPitchPlug);
    pitch->ramp(0, 2.0f, 6.0 / 8192);  // 2 V to 8 V
    bench.set(Ladder::kResonancePlug, "7");
    bench.signal().sine(0, 2.0f, 300.0);
    bench.start();
    bench.run(8192);
    EXPECT_EQ(bench.filter().current_process_routine(),
              static_cast<ug_base::process_routine>(&Ladder::process_modulated));
    reference_ladder reference;
    float largest = 0.0f;
    for (sample_time t = 0; t < 8192; ++t) {
        const double hz = 440.0 * std::exp2(10.0 * pitch->value_at(t) - 5.0);
        const float expected = reference.step(bench.signal().value_at(t), stage_for(hz), 0.7f);
        largest = std::max(largest, std::fabs(bench.out(t) - expected));
    }
    EXPECT_LT(largest, 5e-5f);  // the table's interpolation against the exact formulas
}

TEST(LadderModulation, StreamingResonanceIsTakenAtItsStateChangesOnly) {
    filter_bench<Ladder> fixed(kRate);
    filter_bench<Ladder> streamed(kRate);
    fixed.set(Ladder::kResonancePlug, "5");
    streamed.drive(Ladder::kResonancePlug)->ramp(0, 5.0f, 0.001);
    for (auto* bench : {&fixed, &streamed}) {
        bench->set(Ladder::kPitchPlug, "5");
        bench->signal().sine(0, 2.0f, 400.0);
        bench->start();
        bench->run(4096);
    }
    EXPECT_EQ(streamed.filter().current_process_routine(),
              static_cast<ug_base::process_routine>(&Ladder::process_static));
    EXPECT_EQ(largest_difference(fixed, streamed, 4096), 0.0f);
}

TEST(LadderModulation, SteadyStreamingPitchSoundsLikeTheStaticPitch) {
    filter_bench<Ladder> fixed(kRate);
    filter_bench<Ladder> streamed(kRate);
    fixed.set(Ladder::kPitchPlug, "4.5");
    streamed.drive(Ladder::kPitchPlug)->steady(0, 4.5f);
    for (auto* bench : {&fixed, &streamed}) {
        bench->set(Ladder::kResonancePlug, "8");
        bench->signal().sine(0, 3.0f, 250.0);
        bench->start();
        bench->run(4096);
    }
    EXPECT_EQ(largest_difference(fixed, streamed, 4096), 0.0f);
}

TEST(LadderModulation, ModeAndBoostCutChangeNothing) {
    filter_bench<Ladder> plain(kRate);
    filter_bench<Ladder> decorated(kRate);
    decorated.drive(Ladder::kBoostCutPlug)->sine(0, 5.0f, 30.0);
    decorated.set(Ladder::kModePlug, "0");
    for (auto* bench : {&plain, &decorated}) {
        bench->set(Ladder::kPitchPlug, "6");
        bench->set(Ladder::kResonancePlug, "5");
        bench->signal().sine(0, 2.0f, 700.0);
        bench->start();
        bench->run(4096);
    }
    EXPECT_EQ(largest_difference(plain, decorated, 4096), 0.0f);
}

TEST(LadderModulation, OutputDoesNotDependOnHowTheHostCutsBlocks) {
    filter_bench<Ladder> small(kRate, 64);
    filter_bench<Ladder> large(kRate, 441);  // engine blocks of 63
    filter_test::scripted_source* small_pitch = small.drive(Ladder::kPitchPlug);
    filter_test::scripted_source* large_pitch = large.drive(Ladder::kPitchPlug);
    small_pitch->ramp(0, 4.0f, 0.0005);
    large_pitch->ramp(0, 4.0f, 0.0005);
    small_pitch->hold(3000, 5.0f);
    large_pitch->hold(3000, 5.0f);
    for (auto* bench : {&small, &large}) {
        bench->set(Ladder::kResonancePlug, "8");
        bench->signal().sine(0, 3.0f, 330.0);
    }
    small.start();
    large.start();
    small.run(8192);
    large.run(8192);
    EXPECT_EQ(largest_difference(small, large, 8192), 0.0f);
}

// --- the denormal bias and the hoisted loops ---

// The ladder as it always ran: coefficients formed per sample from the pitch by the tables'
// own interpolation or the formulas, and the last stage biased against denormals.
class biased_reference {
public:
    explicit biased_reference(int16_t freq_scale) : freq_scale_(freq_scale) {
        Ladder::fill_tables(scale_, kp_, static_cast<float>(kRate));
    }
    float step(float s, float pitch, float resonance) {
        const Ladder::coefficients c = coefficients(pitch);
        ladder_.step(s, stage{c.k, c.p, c.scale}, Ladder::sanitised(resonance));
        ladder_.y4 = (ladder_.y4 + 1e-18f) - 1e-18f;
        return ladder_.y4;
    }

private:
    Ladder::coefficients coefficients(float pitch) const {
        float q = Ladder::sanitised(pitch);
        const bool octaves = freq_scale_ == 0;
        if (octaves && q > 1.0f) {
            q = 1.0f;
        }
        if (octaves && q >= 0.0f) {
            Ladder::coefficients c;
            c.k = kp_.Interpolate(q);
            c.p = (c.k + 1.0f) * 0.5f;
            c.scale = scale_.Interpolate(q);
            return c;
        }
        const float rate = static_cast<float>(kRate);
        const float hz = Ladder::limit_cutoff_hz(Ladder::pitch_to_hz(q, freq_scale_), rate);
        return Ladder::coefficients_for(2.0f * hz / rate);
    }
    int16_t freq_scale_;
    ULookup scale_;
    ULookup kp_;
    reference_ladder ladder_;
};

struct bias_case {
    const char* name;
    const char* freq_scale;
    float pitch_from;  // volts, ramped
    double pitch_per_sample;
    const char* resonance;
};

class LadderWithoutBias : public ::testing::TestWithParam<bias_case> {};

// With denormals flushed the bias goes; it never changed a sample whose last stage is above
// about 1e-11 (2^-60 vanishes against its float unit), so every sounding sample is the same
// to the bit, flushed or not, and both are the ladder as it always ran.
TEST_P(LadderWithoutBias, FlushedOrNotGivesTheSamplesOfTheBiasedLadder) {
    const bias_case c = GetParam();
    filter_bench<Ladder> biased(kRate);
    filter_bench<Ladder> flushed(kRate);
    filter_test::scripted_source* pitches[2] = {};
    int i = 0;
    for (auto* bench : {&biased, &flushed}) {
        bench->set(Ladder::kFreqScalePlug, c.freq_scale);
        bench->set(Ladder::kResonancePlug, c.resonance);
        filter_test::scripted_source* pitch = bench->drive(Ladder::kPitchPlug);
        if (c.pitch_per_sample == 0.0) {
            pitch->steady(0, c.pitch_from);
        } else {
            pitch->ramp(0, c.pitch_from, c.pitch_per_sample);
        }
        pitches[i++] = pitch;
        bench->signal().sine(0, 3.0f, 220.0);
        bench->start();
    }
    constexpr sample_time kLength = 8192;
    biased.run(kLength);
    {
        const vl::ScopedFlushDenormals flush;
        flushed.run(kLength);
    }
    biased_reference reference(static_cast<int16_t>(std::atoi(c.freq_scale)));
    for (sample_time t = 0; t < kLength; ++t) {
        const float expected = reference.step(biased.signal().value_at(t), pitches[0]->value_at(t),
                                              static_cast<float>(std::atof(c.resonance)) * 0.1f);
        ASSERT_EQ(biased.out(t), expected) << c.name << " at " << t;
        ASSERT_EQ(flushed.out(t), expected) << c.name << " at " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LadderWithoutBias,
                         ::testing::Values(bias_case{"static", "0", 0.55f, 0.0, "6"},
                                           bias_case{"octaves", "0", 0.2f, 0.6 / 8192, "7"},
                                           bias_case{"past 10 V", "0", 0.8f, 0.4 / 8192, "5"},
                                           bias_case{"through 0 V", "0", -0.3f, 0.6 / 8192, "4"},
                                           bias_case{"kHz", "1", 0.05f, 0.45 / 8192, "8"},
                                           bias_case{"self-oscillating", "0", 0.3f, 0.2 / 8192,
                                                     "10"}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

// Ringing down to silence is where the bias did work: flushed, the tail differs only far
// below anything a float output carries, and still ends without a denormal.
TEST(LadderWithoutBias, RingingDownFlushedEndsInTheSameSilence) {
    filter_bench<Ladder> biased(kRate);
    filter_bench<Ladder> flushed(kRate);
    for (auto* bench : {&biased, &flushed}) {
        bench->set(Ladder::kPitchPlug, "2");
        bench->set(Ladder::kResonancePlug, "8");
        bench->signal().sine(0, 5.0f, 80.0);
        bench->signal().hold(2000, 0.0f);
        bench->start();
    }
    biased.run_until(3 * kOneSecond);
    {
        const vl::ScopedFlushDenormals flush;
        flushed.run_until(3 * kOneSecond);
    }
    EXPECT_LT(largest_difference(biased, flushed, 3 * kOneSecond), 1e-20f);
    EXPECT_EQ(filter_test::count_bad_samples(flushed.out(), 0, flushed.out().size()), 0u);
    EXPECT_TRUE(flushed.filter().is_sleeping());
}

// --- settling and sleeping ---

struct settle_case {
    const char* resonance;
    float input_volts;
    float low;  // where the running output converges, in volts
    float high;
};

class LadderSettle : public ::testing::TestWithParam<settle_case> {};

// The settled ladder holds its own converged output: no step at the check, even where
// resonance holds the output far below the input.
TEST_P(LadderSettle, HoldsItsOwnConvergedOutputForOneBlockThenSleeps) {
    const settle_case c = GetParam();
    filter_bench<Ladder> bench(kRate);
    bench.set(Ladder::kPitchPlug, "5");
    bench.set(Ladder::kResonancePlug, c.resonance);
    bench.signal().hold(0, c.input_volts);
    bench.start();
    bench.run_until(kOneSecond - bench.block());
    EXPECT_FALSE(bench.filter().is_settled());
    EXPECT_EQ(bench.filter().pending_event_count(), 1u);
    bench.run_until(kOneSecond + 4 * bench.block());
    EXPECT_TRUE(bench.filter().is_settled());
    EXPECT_TRUE(bench.filter().is_sleeping());
    const float running = bench.out(kOneSecond - 1);
    EXPECT_GE(running, c.low * kVolt);
    EXPECT_LE(running, c.high * kVolt);
    for (sample_time t = kOneSecond; t < bench.clock(); ++t) {
        ASSERT_EQ(bench.out(t), running) << t;
    }
    EXPECT_EQ(bench.filter().output_state(), running);
    EXPECT_EQ(bench.announced(),
              (std::vector<std::pair<sample_time, int>>{
                  {0, ST_RUN}, {stop_time_after_check(kOneSecond, bench.block()), ST_STOP}}));
}

INSTANTIATE_TEST_SUITE_P(
    InputAndResonance, LadderSettle,
    ::testing::Values(
        // Small inputs pass at unit gain; 3 V already meets the soft clip (2.58 V).
        settle_case{"0", 0.1f, 0.0999f, 0.1f}, settle_case{"0", 3.0f, 2.55f, 2.61f},
        // Resonance 5 V: feedback 1.9, so about input / 2.9.
        settle_case{"5", 0.1f, 0.0344f, 0.0345f}, settle_case{"5", 3.0f, 1.0f, 1.03f}));

TEST(LadderSettleAgain, ANewInputResumesFromTheHeldStateAndRestartsTheChecks) {
    filter_bench<Ladder> bench(kRate);
    bench.set(Ladder::kPitchPlug, "5");
    bench.set(Ladder::kResonancePlug, "5");
    bench.signal().hold(0, 3.0f);
    bench.signal().hold(100000, 3.0f);  // the same value again: one more state change
    bench.start();
    bench.run_until(100000 - bench.block());
    ASSERT_TRUE(bench.filter().is_sleeping());
    const float held = bench.out(bench.clock() - 1);
    bench.run_until(100000 + kOneSecond + 4 * bench.block());
    // Filtering resumes from the converged state: the output does not move.
    for (sample_time t = 100000; t < 100000 + 1000; ++t) {
        ASSERT_NEAR(bench.out(t), held, 1e-6f) << t;
    }
    EXPECT_TRUE(bench.filter().is_sleeping());
    EXPECT_EQ(bench.announced(),
              (std::vector<std::pair<sample_time, int>>{
                  {0, ST_RUN},
                  {stop_time_after_check(kOneSecond, bench.block()), ST_STOP},
                  {100000, ST_RUN},
                  {stop_time_after_check(100000 + kOneSecond, bench.block()), ST_STOP}}));
}

// --- safety ---

TEST(LadderSafety, NaNClearsTheWholeLadderAtTheNextCheck) {
    filter_bench<Ladder> bench(kRate);
    bench.set(Ladder::kPitchPlug, "5");
    bench.set(Ladder::kResonancePlug, "5");
    bench.signal().hold(1000, std::numeric_limits<float>::quiet_NaN());
    bench.signal().hold(1010, 0.0f);
    bench.start();
    bench.run_until(kOneSecond + 4 * bench.block());
    EXPECT_TRUE(std::isnan(bench.out(1000)));
    EXPECT_TRUE(std::isnan(bench.out(kOneSecond - 1)));
    for (sample_time t = kOneSecond; t < bench.clock(); ++t) {
        ASSERT_EQ(bench.out(t), 0.0f) << t;
    }
    EXPECT_TRUE(bench.filter().is_sleeping());
}

TEST(LadderSafety, SilenceAfterABurstEndsInExactZerosWithoutDenormals) {
    filter_bench<Ladder> bench(kRate);
    bench.set(Ladder::kPitchPlug, "2");
    bench.set(Ladder::kResonancePlug, "8");
    bench.signal().sine(0, 5.0f, 80.0);
    bench.signal().hold(2000, 0.0f);
    bench.start();
    bench.run_until(3 * kOneSecond);
    EXPECT_EQ(filter_test::count_bad_samples(bench.out(), 0, bench.out().size()), 0u);
    EXPECT_TRUE(bench.filter().is_sleeping());
    // It holds what it rang down to when its stages agreed: far below anything audible.
    EXPECT_LT(std::fabs(bench.filter().output_state()), 1e-8f);
    EXPECT_EQ(bench.out(bench.clock() - 1), bench.filter().output_state());
}

TEST(LadderSafety, NaNResonanceAndPitchReadAsZero) {
    filter_bench<Ladder> bench(kRate);
    filter_test::scripted_source* pitch = bench.drive(Ladder::kPitchPlug);
    filter_test::scripted_source* resonance = bench.drive(Ladder::kResonancePlug);
    pitch->steady(0, std::numeric_limits<float>::quiet_NaN());
    resonance->hold(0, std::numeric_limits<float>::quiet_NaN());
    bench.signal().sine(0, 2.0f, 5.0);
    bench.start();
    bench.run(4096);
    EXPECT_EQ(filter_test::count_bad_samples(bench.out(), 0, 4096), 0u);
    EXPECT_EQ(bench.filter().feedback(), 0.0f);
    EXPECT_EQ(bench.filter().stage_k(), stage_for(13.75).k);
}

}  // namespace
