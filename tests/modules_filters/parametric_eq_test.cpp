// "Parametric EQ" on a running engine: the peaking section's gain and phase measured on the
// output against the closed-form response, the bandwidth in octaves and the gain in decibels,
// transparency at 0 dB, per-sample modulation, settling to the input value and sleeping, and
// safety at settings that would make the section unstable.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <utility>
#include <vector>

#include "filters_test_support.h"
#include "modules/filter_test_rig.h"
#include "modules/signal/filters/ug_filter_eq_parametric.h"

namespace {

using Eq = ug_filter_eq_parametric;
using filter_test::filter_bench;
using filter_test::kVolt;
using filter_test::to_db;
using filters_test::fit_sine;
using filters_test::phase_difference;

constexpr double kRate = 44100.0;
constexpr sample_time kOneSecond = 44100;
// Two pi is rounded to single precision and then widened, so the reference carries the float value
// 6.28318548 rather than the double 6.28318531. Angles built from it therefore share the rounding
// of float code.
constexpr double kTwoPiFloat = static_cast<double>(2.0f * 3.1415927f);

// The peaking section in double precision: centre hz, bandwidth in octaves, gain in dB.
std::complex<double> peaking_response(double centre, double octaves, double db, double hz,
                                      double rate = kRate) {
    // This is the square root of the linear gain, because it enters the numerator as alpha * a and
    // the denominator as alpha / a. At the centre the ratio of the two is a squared: for 10 dB, a
    // = 1.778 and the gain is 3.162.
    const double a = std::pow(10.0, db / 40.0);
    const double w0 = kTwoPiFloat * centre / rate;
    // The octave width becomes alpha through sinh, and w0 / sin(w0) makes up for the narrowing of
    // the band near half the rate. A centre of 0 Hz would divide zero by zero here, so callers
    // pass positive centres below half the rate.
    const double alpha =
        std::sin(w0) * std::sinh(std::log(2.0) / 2.0 * octaves * w0 / std::sin(w0));
    const std::complex<double> z1 = filters_test::unit_delay(hz, rate);
    const std::complex<double> num =
        (1.0 + alpha * a) - 2.0 * std::cos(w0) * z1 + (1.0 - alpha * a) * z1 * z1;
    const std::complex<double> den =
        (1.0 + alpha / a) - 2.0 * std::cos(w0) * z1 + (1.0 - alpha / a) * z1 * z1;
    return num / den;
}

// Values are kept as the text a pin receives, in volts. What the pitch means depends on the scale:
// "5" with scale "0" is 440 Hz at one volt per octave, while "1" with scale "1" is 1000 Hz.
struct settings {
    const char* pitch;
    const char* bandwidth;  // "Resonance"
    const char* gain;       // "Boost/Cut"
    const char* scale;
};

// A refused text is reported but does not end the test, so a failure here can be followed by
// failures in the measurement. "Mode" is not touched, which lets a test choose it before calling
// this.
void apply(filter_bench<Eq>& bench, const settings& s) {
    EXPECT_TRUE(bench.set(Eq::kPitchPlug, s.pitch));
    EXPECT_TRUE(bench.set(Eq::kResonancePlug, s.bandwidth));
    EXPECT_TRUE(bench.set(Eq::kBoostCutPlug, s.gain));
    EXPECT_TRUE(bench.set(Eq::kFreqScalePlug, s.scale));
}

// Each call builds a fresh bench, so no filter memory carries over between measurements. The fit
// uses the second half of the run, samples 8192 to 16383 by default, to keep the starting
// transient out. The input is 1 V, so passing kVolt as the reference makes a gain of 1 mean
// unchanged. Low frequencies need a longer run: 60 Hz over 44100 samples leaves 30 cycles in the
// fitted half.
filters_test::fitted_sine measure(const settings& s, double hz, sample_time length = 16384) {
    filter_bench<Eq> bench(kRate);
    apply(bench, s);
    bench.signal().sine(0, 1.0f, hz);
    bench.start();
    bench.run(length);
    return fit_sine(bench.out(), static_cast<size_t>(length / 2), static_cast<size_t>(length), hz,
                    kRate, kVolt);
}

// --- response ---

TEST(EqResponse, TenDecibelsPerVoltAtTheCentre) {
    // 1 kHz (1 V at one volt per kHz), one octave (1 V of "Resonance").
    const double boost = to_db(measure({"1", "1", "1", "1"}, 1000.0).gain);
    const double cut = to_db(measure({"1", "1", "-1", "1"}, 1000.0).gain);
    EXPECT_NEAR(boost, 10.0, 0.02);
    EXPECT_NEAR(cut, -10.0, 0.02);
    EXPECT_NEAR(to_db(measure({"1", "1", "0.5", "1"}, 1000.0).gain), 5.0, 0.02);
    // Far from the centre the band is left alone.
    EXPECT_NEAR(to_db(measure({"1", "1", "1", "1"}, 60.0, 44100).gain), 0.0, 0.1);
    EXPECT_NEAR(to_db(measure({"1", "1", "1", "1"}, 16000.0).gain), 0.0, 0.2);
}

// The pin texts stand beside the same setting in hertz, octaves and decibels, written out by hand.
// A mistake in the filter's conversion from volts then shows up as a mismatch instead of
// cancelling out.
struct response_case {
    settings s;
    double centre_hz;
    double octaves;
    double db;
    double hz;
};

class EqClosedForm : public ::testing::TestWithParam<response_case> {};

// Gain and phase are both compared because a section with misplaced poles or zeros can still have
// the right gain at a single frequency. The phases go through phase_difference since std::arg
// gives an angle within one turn, and a plain subtraction could be out by a whole turn.
TEST_P(EqClosedForm, GainAndPhaseMatchThePeakingSection) {
    const response_case c = GetParam();
    const auto fit = measure(c.s, c.hz);
    const std::complex<double> h = peaking_response(c.centre_hz, c.octaves, c.db, c.hz);
    EXPECT_NEAR(to_db(fit.gain), to_db(std::abs(h)), 0.02);
    EXPECT_NEAR(phase_difference(fit.phase, std::arg(h)), 0.0, 3e-3);
}

// With scale "0" each volt above 5 doubles 440 Hz, so "7" is 440 x 4 = 1760 Hz; with scale "1",
// "2.5" is 2500 Hz. One volt of boost is 10 dB, so "-1.5" is -15 dB. The probe frequencies sit
// both on the centre and off it, since the centre alone says nothing about the bandwidth.
INSTANTIATE_TEST_SUITE_P(
    CentresBandsAndGains, EqClosedForm,
    ::testing::Values(response_case{{"1", "1", "1", "1"}, 1000.0, 1.0, 10.0, 700.0},
                      response_case{
                          {"1", "1", "1", "1"}, 1000.0, 1.0, 10.0, 1414.0},  // half an octave up
                      response_case{{"5", "0.5", "1.2", "0"}, 440.0, 5.0 / 10.0 * 1.0, 12.0, 440.0},
                      response_case{{"5", "0.5", "1.2", "0"}, 440.0, 0.5, 12.0, 300.0},
                      response_case{{"5", "5", "0.6", "0"}, 440.0, 50.0 / 10.0 * 1.0, 6.0, 2000.0},
                      response_case{{"7", "2", "-1.5", "0"}, 1760.0, 2.0, -15.0, 1760.0},
                      response_case{{"7", "2", "-1.5", "0"}, 1760.0, 2.0, -15.0, 5000.0},
                      response_case{{"2.5", "0.3", "2", "1"}, 2500.0, 0.3, 20.0, 2400.0}));

TEST(EqResponse, BandwidthIsOneOctavePerVolt) {
    // With a 10 dB boost the section is above 5 dB (half the boost in dB) over its band: a
    // wider band reaches further from the centre.
    const double narrow = to_db(measure({"1", "0.5", "1", "1"}, 1500.0).gain);
    const double wide = to_db(measure({"1", "2", "1", "1"}, 1500.0).gain);
    EXPECT_NEAR(narrow, to_db(std::abs(peaking_response(1000.0, 0.5, 10.0, 1500.0))), 0.02);
    EXPECT_NEAR(wide, to_db(std::abs(peaking_response(1000.0, 2.0, 10.0, 1500.0))), 0.02);
    // 1500 Hz is log2(1.5) = 0.585 octave above the centre. A band of 0.5 octave reaches 0.25
    // octave to each side and leaves it outside, while a band of 2 octaves reaches a full octave
    // and takes it in.
    EXPECT_LT(narrow, 5.0);
    EXPECT_GT(wide, 5.0);
}

TEST(EqResponse, ZeroGainIsTransparentWhateverTheCentreAndBand) {
    for (const settings& s : {settings{"5", "5", "0", "0"}, settings{"2", "0.1", "0", "0"},
                              settings{"1", "3", "0", "1"}}) {
        SCOPED_TRACE(s.pitch);
        filter_bench<Eq> bench(kRate);
        apply(bench, s);
        bench.signal().sine(0, 4.0f, 333.0);
        bench.start();
        bench.run(8192);
        // At 0 dB a is 1, so alpha * a equals alpha / a and the numerator and denominator are the
        // same polynomial. The three comparisons are exact: a numerator that differed from the
        // denominator even in the last bit would leave a small filter behind.
        EXPECT_EQ(bench.filter().section().b0, 1.0f);
        EXPECT_EQ(bench.filter().section().b1, bench.filter().section().a1);
        EXPECT_EQ(bench.filter().section().b2, bench.filter().section().a2);
        for (sample_time t = 0; t < 8192; ++t) {
            // Float coefficients and arithmetic: transparent to within the float
            // rounding of the input.
            ASSERT_NEAR(bench.out(t), bench.signal().value_at(t), 1e-6) << t;
        }
    }
}

TEST(EqResponse, ModeChangesNothing) {
    filter_bench<Eq> plain(kRate);
    filter_bench<Eq> moded(kRate);
    // The mode is set on one bench before the shared settings are applied to both, so it is the
    // one difference between them. The outputs must then agree bit for bit.
    moded.set(Eq::kModePlug, "3");
    for (auto* bench : {&plain, &moded}) {
        apply(*bench, {"6", "1", "1", "0"});
        bench->signal().sine(0, 2.0f, 700.0);
        bench->start();
        bench->run(4096);
    }
    for (sample_time t = 0; t < 4096; ++t) {
        ASSERT_EQ(plain.out(t), moded.out(t)) << t;
    }
}

// --- modulation ---

TEST(EqModulation, StreamingPitchRecomputesTheSectionEverySample) {
    filter_bench<Eq> bench(kRate);
    filter_test::scripted_source* pitch = bench.drive(Eq::kPitchPlug);
    // The ramp climbs from 3 V to just under 7 V over the run, which sweeps the centre from 110 Hz
    // to almost 1760 Hz. Samples carry a tenth of the voltage, so p runs from 0.3 to 0.7 in the
    // formula 440 x 2^(10p - 5).
    pitch->ramp(0, 3.0f, 4.0 / 4096);
    bench.set(Eq::kResonancePlug, "1");
    bench.set(Eq::kBoostCutPlug, "1");
    bench.signal().sine(0, 2.0f, 500.0);
    bench.start();
    bench.run(4096);
    EXPECT_EQ(bench.filter().current_process_routine(),
              static_cast<ug_base::process_routine>(&Eq::process_modulated));
    // The reference recursion starts from zero memories at sample 0, as the filter does. Both must
    // begin together, because any difference in the memories would be fed back into later samples.
    float s1 = 0, s2 = 0, y1 = 0, y2 = 0;
    for (sample_time t = 0; t < 4096; ++t) {
        const float p = pitch->value_at(t);
        const double centre = 440.0 * std::exp2(10.0 * p - 5.0);
        EXPECT_NEAR(bench.filter().centre_hz(p), centre, 1e-3 * centre);
        // The 1 V settings are entered as the float 0.1 widened to double, so they carry the
        // rounding of a float sample. The bandwidth is 10 x 0.1 = 1 octave, and the gain term is
        // 10^(0.1 x 2.5) = 1.778, the same a that 10 dB gives in peaking_response.
        const Eq::coefficients c =
            Eq::section_for(bench.filter().centre_hz(p), 10.0 * static_cast<double>(0.1f),
                            std::pow(10.0, static_cast<double>(0.1f) * 2.5), kRate);
        const float s = bench.signal().value_at(t);
        // Each input term is paired with the output term of the same delay before the sum.
        // Floating-point addition depends on grouping, so another order would round differently
        // and the difference would circulate through y1 and y2.
        const float y = c.b0 * s + (c.b1 * s1 - c.a1 * y1) + (c.b2 * s2 - c.a2 * y2);
        // The older memories are shifted first; with s1 overwritten before s2 takes it, both would
        // hold the current sample.
        s2 = s1;
        s1 = s;
        y2 = y1;
        y1 = y;
        ASSERT_NEAR(bench.out(t), y, 1e-6) << t;
    }
}

TEST(EqModulation, StreamingBandwidthAndGainAreTakenAtTheirStateChangesOnly) {
    filter_bench<Eq> fixed(kRate);
    filter_bench<Eq> streamed(kRate);
    apply(fixed, {"5", "1", "1", "0"});
    streamed.set(Eq::kPitchPlug, "5");
    // Both ramps start at 1 V and gain 0.001 V per sample, reaching about 5.1 V by the end.
    // Equality with the fixed bench shows that the values at the start of streaming, 1 V each,
    // stay in use. "Freq Scale" is left at its default of "0", which matches the fixed bench.
    streamed.drive(Eq::kBoostCutPlug)->ramp(0, 1.0f, 0.001);
    streamed.drive(Eq::kResonancePlug)->ramp(0, 1.0f, 0.001);
    for (auto* bench : {&fixed, &streamed}) {
        bench->signal().sine(0, 2.0f, 440.0);
        bench->start();
        bench->run(4096);
    }
    EXPECT_EQ(streamed.filter().current_process_routine(),
              static_cast<ug_base::process_routine>(&Eq::process_static));
    for (sample_time t = 0; t < 4096; ++t) {
        ASSERT_EQ(fixed.out(t), streamed.out(t)) << t;
    }
}

// --- settling and sleeping ---

sample_time stop_time_after_check(sample_time check, int block) {
    // A check inside a block is announced at the end of that block, and one on a boundary at the
    // boundary itself. With blocks of 64, 44100 = 689 x 64 + 4 gives 690 x 64 = 44160; with blocks
    // of 63, 44100 = 700 x 63 stays as it is.
    return check % block == 0 ? check : (check / block + 1) * block;
}

TEST(EqSettle, AStaticInputSettlesToItselfHoldsOneBlockAndSleeps) {
    for (const settings& s : {settings{"5", "1", "1", "0"}, settings{"3", "0.3", "-2", "0"},
                              settings{"1", "5", "0", "1"}}) {
        SCOPED_TRACE(s.pitch);
        filter_bench<Eq> bench(kRate);
        apply(bench, s);
        bench.signal().hold(0, 2.0f);
        bench.start();
        bench.run_until(kOneSecond - bench.block());
        // The run stops one block short of the check at one second, so the filter must still be
        // working with that check queued. Its output is merely near the input here; the exact
        // value is demanded after settling.
        EXPECT_FALSE(bench.filter().is_settled());
        EXPECT_EQ(bench.filter().pending_event_count(), 1u);
        EXPECT_NEAR(bench.out(kOneSecond - bench.block() - 1), 2.0f * kVolt, 2e-4f);
        bench.run_until(kOneSecond + 4 * bench.block());
        EXPECT_TRUE(bench.filter().is_settled());
        EXPECT_TRUE(bench.filter().is_sleeping());
        EXPECT_EQ(bench.filter().pending_event_count(), 0u);
        EXPECT_EQ(bench.filter().held_value(), 2.0f * kVolt);
        for (sample_time t = kOneSecond; t < bench.clock(); ++t) {
            ASSERT_EQ(bench.out(t), 2.0f * kVolt) << t;
        }
        EXPECT_EQ(bench.announced(),
                  (std::vector<std::pair<sample_time, int>>{
                      {0, ST_RUN}, {stop_time_after_check(kOneSecond, bench.block()), ST_STOP}}));
    }
}

TEST(EqSettle, AStreamingInputNeverSettlesUntilItStops) {
    filter_bench<Eq> bench(kRate);
    apply(bench, {"5", "1", "1", "0"});
    bench.signal().sine(0, 2.0f, 300.0);
    bench.signal().hold(100000, -1.0f);
    bench.start();
    // By now the checks at 44100 and 88200 have both met a streaming input. One event still
    // pending shows that a failed check queues the next one; without that the filter could never
    // go to sleep later.
    bench.run_until(100000 - bench.block());
    EXPECT_FALSE(bench.filter().is_settled());
    EXPECT_EQ(bench.filter().pending_event_count(), 1u);
    // Checks fall at 1 s and 2 s (streaming) and 3 s (static for a second): settled there.
    // The output streams all along, so the change at 100000 announces nothing new.
    bench.run_until(3 * kOneSecond + 4 * bench.block());
    EXPECT_TRUE(bench.filter().is_sleeping());
    EXPECT_EQ(bench.out(bench.clock() - 1), -1.0f * kVolt);
    EXPECT_EQ(bench.announced(),
              (std::vector<std::pair<sample_time, int>>{
                  {0, ST_RUN}, {stop_time_after_check(3 * kOneSecond, bench.block()), ST_STOP}}));
}

TEST(EqSettle, ANewInputWakesItAndResumesFromTheHeldValue) {
    filter_bench<Eq> bench(kRate);
    apply(bench, {"5", "1", "1", "0"});
    bench.signal().hold(0, 2.0f);
    // The second event repeats the value of the first, so waking is triggered by the event and not
    // by a difference in value. It also means that any movement in the output afterwards comes
    // from the filter's own memories.
    bench.signal().hold(100000, 2.0f);
    bench.start();
    bench.run_until(100000 - bench.block());
    ASSERT_TRUE(bench.filter().is_sleeping());
    bench.run_until(100000 + kOneSecond + 4 * bench.block());
    // The memories hold the input, so filtering resumes without a step.
    for (sample_time t = 100000; t < 100000 + 2000; ++t) {
        ASSERT_NEAR(bench.out(t), 2.0f * kVolt, 2e-4f) << t;
    }
    EXPECT_TRUE(bench.filter().is_sleeping());
    // Two pairs of run and stop are expected: one for the first second and one for the wake at
    // 100000.
    EXPECT_EQ(bench.announced().size(), 4u);
}

// --- safety ---

TEST(EqSafety, NaNIsClearedAtTheNextCheck) {
    filter_bench<Eq> bench(kRate);
    apply(bench, {"5", "1", "1", "0"});
    bench.signal().hold(1000, std::numeric_limits<float>::quiet_NaN());
    // The input is NaN for ten samples only, yet the output is still NaN just before the check.
    // The recursion feeds its own past outputs back, so a clean input cannot wash the NaN out and
    // the memories have to be reset.
    bench.signal().hold(1010, 0.0f);
    bench.start();
    bench.run_until(kOneSecond + 4 * bench.block());
    EXPECT_TRUE(std::isnan(bench.out(kOneSecond - 1)));
    for (sample_time t = kOneSecond; t < bench.clock(); ++t) {
        ASSERT_EQ(bench.out(t), 0.0f) << t;
    }
    EXPECT_TRUE(bench.filter().is_sleeping());
}

struct unstable_case {
    settings s;
    const char* what;
};

class EqStability : public ::testing::TestWithParam<unstable_case> {};

// Settings where the section's formulas divide by zero or put the poles outside the unit
// circle: the output stays finite and bounded by the gain of a stable section.
TEST_P(EqStability, StaysFiniteAndBounded) {
    const unstable_case c = GetParam();
    filter_bench<Eq> bench(kRate);
    apply(bench, c.s);
    bench.signal().sine(0, 1.0f, 1000.0);
    bench.start();
    bench.run_until(2 * kOneSecond);
    EXPECT_EQ(filter_test::count_bad_samples(bench.out(), 0, bench.out().size()), 0u);
    float peak = 0.0f;
    // The first second is left out of the peak so that the transient does not count, though bad
    // samples are counted from the start. A 1 V sine has a peak of 0.1, and +10 dB makes that
    // 0.316, which leaves room below 0.5.
    for (sample_time t = kOneSecond; t < 2 * kOneSecond; ++t) {
        peak = std::max(peak, std::fabs(bench.out(t)));
    }
    EXPECT_LT(peak, 0.5f);  // 1 V in; at most +10 dB is asked
    const Eq::coefficients& section = bench.filter().section();
    // a2 is the product of the two poles, so a magnitude above 1 means that at least one lies
    // outside the unit circle. The small allowance lets a value of exactly 1 pass.
    EXPECT_LT(std::fabs(section.a2), 1.0f + 1e-7f);
}

// A negative bandwidth or centre makes alpha negative, which pushes a2 above 1. A centre of 0 Hz
// gives 0 / 0 in w0 / sin(w0), no bandwidth gives alpha = 0 with poles on the circle, and "30"
// asks for 30 kHz where half the rate is 22050 Hz.
INSTANTIATE_TEST_SUITE_P(
    Settings, EqStability,
    ::testing::Values(unstable_case{{"5", "-1", "1", "0"}, "negative bandwidth"},
                      unstable_case{{"-0.5", "1", "1", "1"}, "negative centre"},
                      unstable_case{{"0", "1", "1", "1"}, "centre at 0 Hz"},
                      unstable_case{{"30", "1", "1", "1"}, "centre above half the rate"},
                      unstable_case{{"5", "0", "1", "0"}, "no bandwidth"}));

TEST(EqSafety, TheCentreIsHeldBetweenItsLimits) {
    filter_bench<Eq> bench(kRate);
    bench.set(Eq::kFreqScalePlug, "1");
    bench.start();
    bench.run(64);
    // The argument is a sample value, a tenth of the voltage, so 3.0 asks for 30 kHz and is held
    // at 21829.5 Hz. The lower limit is 4.41 Hz, and NaN must land there too, although it compares
    // false with both limits.
    EXPECT_FLOAT_EQ(bench.filter().centre_hz(3.0f), 0.495f * 44100.0f);
    EXPECT_FLOAT_EQ(bench.filter().centre_hz(0.0f), 1e-4f * 44100.0f);
    EXPECT_FLOAT_EQ(bench.filter().centre_hz(-1.0f), 1e-4f * 44100.0f);
    EXPECT_FLOAT_EQ(bench.filter().centre_hz(0.1f), 1000.0f);
    EXPECT_FLOAT_EQ(bench.filter().centre_hz(std::numeric_limits<float>::quiet_NaN()),
                    1e-4f * 44100.0f);
}

}  // namespace

namespace {

TEST(EqModulation, OutputDoesNotDependOnHowTheHostCutsBlocks) {
    filter_bench<Eq> small(kRate, 64);
    filter_bench<Eq> large(kRate, 441);  // engine blocks of 63
    for (auto* bench : {&small, &large}) {
        filter_test::scripted_source* pitch = bench->drive(Eq::kPitchPlug);
        // The pitch streams from 4 V to about 5.5 V and then jumps to 6 V at 3001, while the gain
        // jumps at 1500. Neither time is a multiple of 64 or 63, so both benches must split a
        // block at the change, and at different offsets.
        pitch->ramp(0, 4.0f, 0.0005);
        pitch->hold(3001, 6.0f);
        bench->drive(Eq::kBoostCutPlug)->hold(1500, -1.0f);
        bench->set(Eq::kResonancePlug, "1");
        bench->signal().sine(0, 3.0f, 330.0);
        bench->start();
        bench->run(8192);
    }
    for (sample_time t = 0; t < 8192; ++t) {
        ASSERT_EQ(small.out(t), large.out(t)) << t;
    }
}

}  // namespace
