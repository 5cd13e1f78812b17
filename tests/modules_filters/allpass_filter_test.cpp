// "All Pass" on a running engine: its shared tables, the coefficients it takes from pitch and
// band width (by the tables and directly), unit gain and the closed-form phase measured on the
// output, per-sample modulation, that it never sleeps, and recovery from NaN and a 0 Hz centre.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "engine/lookup_table.h"
#include "filters_test_support.h"
#include "modules/filter_test_rig.h"
#include "modules/signal/filters/ug_filter_allpass.h"

namespace {

using AllPass = ug_filter_allpass;
using filter_test::filter_bench;
using filter_test::kVolt;
using filters_test::fit_sine;
using filters_test::phase_difference;

constexpr double kRate = 44100.0;
constexpr sample_time kOneSecond = 44100;
constexpr double kTwoPiFloat = static_cast<double>(2.0f * 3.1415927f);

// H(z) = (c2 - c1 z^-1 + z^-2) / (1 - c1 z^-1 + c2 z^-2).
std::complex<double> allpass_response(double c1, double c2, double hz, double rate = kRate) {
    const std::complex<double> z1 = filters_test::unit_delay(hz, rate);
    return (c2 - c1 * z1 + z1 * z1) / (1.0 - c1 * z1 + c2 * z1 * z1);
}

// The exact coefficients for a centre hz and band factor m.
struct exact_coefficients {
    double c1, c2;
};
exact_coefficients exact_for(double hz, double m, double rate = kRate) {
    const double fn = std::min(hz / rate, 0.5);
    return {2.0 * std::exp(-kTwoPiFloat * 0.5 * fn * m) * std::cos(kTwoPiFloat * fn),
            std::exp(-kTwoPiFloat * fn * m)};
}

// Runs a 1 V sine at hz through the filter and fits gain and phase over the second half.
filters_test::fitted_sine measure(const char* pitch, const char* resonance, double hz,
                                  const char* scale, float* c1 = nullptr, float* c2 = nullptr) {
    filter_bench<AllPass> bench(kRate);
    EXPECT_TRUE(bench.set(AllPass::kPitchPlug, pitch));
    EXPECT_TRUE(bench.set(AllPass::kResonancePlug, resonance));
    EXPECT_TRUE(bench.set(AllPass::kFreqScalePlug, scale));
    bench.signal().sine(0, 1.0f, hz);
    bench.start();
    bench.run(16384);
    if (c1) {
        *c1 = bench.filter().coefficient1();
    }
    if (c2) {
        *c2 = bench.filter().coefficient2();
    }
    return fit_sine(bench.out(), 8192, 16384, hz, kRate, kVolt);
}

TEST(AllPassTables, ExponentialAndCosineOverOneUnitShared) {
    filter_bench<AllPass> bench(kRate);
    bench.start();
    ULookup* a = bench.tables().float_table("ug_filter_allpass A", kNoRateKey);
    ULookup* b = bench.tables().float_table("ug_filter_allpass B", kNoRateKey);
    ASSERT_TRUE(a->is_filled());
    ASSERT_TRUE(b->is_filled());
    ASSERT_EQ(a->size(), 514);
    ASSERT_EQ(b->size(), 514);
    for (int i : {0, 1, 100, 256, 511, 512, 513}) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(a->GetValue(i), static_cast<float>(std::exp(-kTwoPiFloat * i / 512.0)));
        EXPECT_FLOAT_EQ(b->GetValue(i),
                        static_cast<float>(2.0 * std::cos(kTwoPiFloat * i / 512.0)));
    }
    EXPECT_FLOAT_EQ(b->GetValue(256), -2.0f);  // 2 cos(pi)
}

TEST(AllPassCoefficients, BandFactorFollowsResonanceWithinItsLimits) {
    struct factor_case {
        float resonance;
        float m;
    };
    for (const factor_case& c :
         {factor_case{0.0f, 0.5f}, factor_case{-0.3f, 0.5f}, factor_case{0.5f, 1.25f},
          factor_case{1.0f, 2.0f}, factor_case{2.0f, 3.5f}, factor_case{2.334f, 4.0f},
          factor_case{5.0f, 4.0f}, factor_case{std::numeric_limits<float>::quiet_NaN(), 0.5f}}) {
        SCOPED_TRACE(c.resonance);
        EXPECT_FLOAT_EQ(AllPass::band_factor(c.resonance), c.m);
    }
}

TEST(AllPassCoefficients, DefaultsAtFourFortyHertzFromTheTables) {
    // Pitch 5 V, resonance 5 V: fn = 440 / 44100, m = 1.25.
    float c1 = 0, c2 = 0;
    measure("5", "5", 440.0, "0", &c1, &c2);
    const exact_coefficients exact = exact_for(440.0, 1.25);
    // Within the linear interpolation of the tables (1/512 apart).
    EXPECT_NEAR(c2, exact.c2, 3e-5);
    EXPECT_NEAR(c1, exact.c1, 3e-5);
    EXPECT_NEAR(c2, std::exp(-kTwoPiFloat * 0.012472), 1e-4);
}

TEST(AllPassCoefficients, NegativePitchIsComputedDirectly) {
    filter_bench<AllPass> bench(kRate);
    bench.set(AllPass::kPitchPlug, "-1");  // 6.875 Hz
    bench.set(AllPass::kResonancePlug, "0");
    bench.start();
    bench.run(64);
    const AllPass::coefficients direct =
        AllPass::direct_coefficients(static_cast<float>(6.875f / 44100.0f), 0.5f);
    EXPECT_EQ(bench.filter().coefficient1(), direct.c1);
    EXPECT_EQ(bench.filter().coefficient2(), direct.c2);
    const exact_coefficients exact = exact_for(6.875, 0.5);
    EXPECT_NEAR(direct.c1, exact.c1, 1e-6);
    EXPECT_NEAR(direct.c2, exact.c2, 1e-6);
}

TEST(AllPassCoefficients, CentresAtOrAboveHalfTheRateActAsHalfTheRate) {
    // 30 V at one volt per kHz is 300 kHz: fn = 0.5 and B(0.5) = 2 cos(pi) = -2.
    float c1 = 0, c2 = 0;
    const auto fit = measure("30", "0", 5000.0, "1", &c1, &c2);
    // m = 0.5: t = 0.25, c2 = A(0.25), c1 = A(0.125) x -2.
    EXPECT_NEAR(c2, std::exp(-kTwoPiFloat * 0.25), 1e-5);
    EXPECT_NEAR(c1, -2.0 * std::exp(-kTwoPiFloat * 0.125), 1e-5);
    EXPECT_NEAR(fit.gain, 1.0, 1e-4);
}

// --- response ---

struct response_case {
    const char* pitch;
    const char* resonance;
    const char* scale;
    double hz;
};

class AllPassResponse : public ::testing::TestWithParam<response_case> {};

TEST_P(AllPassResponse, UnitGainAndTheClosedFormPhase) {
    const response_case c = GetParam();
    float c1 = 0, c2 = 0;
    const auto fit = measure(c.pitch, c.resonance, c.hz, c.scale, &c1, &c2);
    const std::complex<double> h = allpass_response(c1, c2, c.hz);
    EXPECT_NEAR(std::abs(h), 1.0, 1e-9);
    EXPECT_NEAR(fit.gain, 1.0, 2e-4);
    EXPECT_NEAR(phase_difference(fit.phase, std::arg(h)), 0.0, 2e-3);
}

INSTANTIATE_TEST_SUITE_P(
    CentresAndBands, AllPassResponse,
    ::testing::Values(response_case{"5", "5", "0", 100.0}, response_case{"5", "5", "0", 440.0},
                      response_case{"5", "5", "0", 2000.0}, response_case{"5", "0", "0", 440.0},
                      response_case{"5", "10", "0", 440.0}, response_case{"7", "3", "0", 1760.0},
                      response_case{"1", "5", "1", 700.0}, response_case{"-1", "5", "0", 200.0}));

TEST(AllPassResponse, PhaseFallsThroughAWholeCircleAroundTheCentre) {
    // Unwrapped, the phase starts near 0 far below the centre, falls steadily and ends near
    // -360 degrees far above it.
    double previous = 0.1;
    double unwrapped = 0.0;
    for (double hz : {20.0, 100.0, 250.0, 440.0, 800.0, 2000.0, 8000.0, 20000.0}) {
        SCOPED_TRACE(hz);
        const double phase = measure("5", "5", hz, "0").phase;
        unwrapped = phase;
        while (unwrapped > previous) {
            unwrapped -= 2.0 * filter_test::kPi;
        }
        EXPECT_LT(unwrapped, previous);
        previous = unwrapped;
        if (hz == 20.0) {
            EXPECT_GT(unwrapped, -0.2);
        }
    }
    EXPECT_LT(unwrapped, -2.0 * filter_test::kPi + 0.1);
}

TEST(AllPassResponse, OneVoltPerKilohertzEqualsTheEquivalentPitch) {
    float octave_c1 = 0, octave_c2 = 0, khz_c1 = 0, khz_c2 = 0;
    measure("5", "4", 300.0, "0", &octave_c1, &octave_c2);
    measure("0.44", "4", 300.0, "1", &khz_c1, &khz_c2);
    EXPECT_NEAR(khz_c1, octave_c1, 1e-6);
    EXPECT_NEAR(khz_c2, octave_c2, 1e-6);
}

// --- modulation ---

TEST(AllPassModulation, StreamingPitchTakesItsCoefficientsEverySample) {
    filter_bench<AllPass> bench(kRate);
    filter_test::scripted_source* pitch = bench.drive(AllPass::kPitchPlug);
    pitch->ramp(0, 3.0f, 4.0 / 4096);  // 3 V to 7 V
    bench.set(AllPass::kResonancePlug, "5");
    bench.signal().sine(0, 2.0f, 500.0);
    bench.start();
    bench.run(4096);
    EXPECT_EQ(bench.filter().current_process_routine(),
              static_cast<ug_base::process_routine>(&AllPass::process_modulated));
    // The same step with the coefficients read from the shared tables for each sample's pitch:
    // sample for sample the same; and close to the exact formulas.
    const ULookup* a = bench.tables().float_table("ug_filter_allpass A", kNoRateKey);
    const ULookup* b = bench.tables().float_table("ug_filter_allpass B", kNoRateKey);
    float s1 = 0, s2 = 0;
    for (sample_time t = 0; t < 4096; ++t) {
        const float p = pitch->value_at(t);
        const float fn = std::min(ug_filter::pitch_to_hz(p, 0) / 44100.0f, 0.5f);
        const float m = 1.25f;
        const float c1 = a->Interpolate(fn * m * 0.5f) * b->Interpolate(fn);
        const float c2 = a->Interpolate(fn * m);
        const float s = bench.signal().value_at(t);
        const float w = c1 * s1 + s - c2 * s2;
        const float expected = c2 * w + s2 - c1 * s1;
        s2 = s1;
        s1 = w;
        ASSERT_EQ(bench.out(t), expected) << t;
        const double hz = 440.0 * std::exp2(10.0 * p - 5.0);
        const exact_coefficients exact = exact_for(hz, 1.25);
        ASSERT_NEAR(c1, exact.c1, 1e-4) << t;
        ASSERT_NEAR(c2, exact.c2, 1e-4) << t;
    }
}

TEST(AllPassModulation, SteadyStreamingPitchSoundsLikeTheStaticPitch) {
    filter_bench<AllPass> fixed(kRate);
    filter_bench<AllPass> streamed(kRate);
    fixed.set(AllPass::kPitchPlug, "4.5");
    streamed.drive(AllPass::kPitchPlug)->steady(0, 4.5f);
    for (auto* bench : {&fixed, &streamed}) {
        bench->set(AllPass::kResonancePlug, "3");
        bench->signal().sine(0, 3.0f, 250.0);
        bench->start();
        bench->run(4096);
    }
    for (sample_time t = 0; t < 4096; ++t) {
        ASSERT_EQ(fixed.out(t), streamed.out(t)) << t;
    }
}

TEST(AllPassModulation, StreamingResonanceIsTakenAtItsStateChangesOnly) {
    filter_bench<AllPass> fixed(kRate);
    filter_bench<AllPass> streamed(kRate);
    fixed.set(AllPass::kResonancePlug, "5");
    streamed.drive(AllPass::kResonancePlug)->ramp(0, 5.0f, 0.001);
    for (auto* bench : {&fixed, &streamed}) {
        bench->set(AllPass::kPitchPlug, "5");
        bench->signal().sine(0, 2.0f, 400.0);
        bench->start();
        bench->run(4096);
    }
    EXPECT_EQ(streamed.filter().current_process_routine(),
              static_cast<ug_base::process_routine>(&AllPass::process_static));
    for (sample_time t = 0; t < 4096; ++t) {
        ASSERT_EQ(fixed.out(t), streamed.out(t)) << t;
    }
}

// --- it never sleeps ---

TEST(AllPassLifecycle, AStaticInputKeepsItRunningAndStreaming) {
    filter_bench<AllPass> bench(kRate);
    bench.set(AllPass::kPitchPlug, "5");
    bench.set(AllPass::kResonancePlug, "5");
    bench.signal().hold(0, 2.0f);
    bench.start();
    bench.run_until(3 * kOneSecond);
    EXPECT_FALSE(bench.filter().is_sleeping());
    EXPECT_FALSE(bench.filter().is_settled());
    EXPECT_EQ(bench.filter().pending_event_count(), 0u);  // no settle checks
    EXPECT_EQ(bench.announced(), (std::vector<std::pair<sample_time, int>>{{0, ST_RUN}}));
    // It passes 0 Hz at unit gain: a held 2 V comes out as 2 V.
    EXPECT_NEAR(bench.out(bench.clock() - 1), 2.0f * kVolt, 1e-5f);
}

// --- safety ---

TEST(AllPassSafety, NaNLeavesTheRecursionAtTheEndOfItsBlock) {
    filter_bench<AllPass> bench(kRate);
    bench.signal().hold(1000, std::numeric_limits<float>::quiet_NaN());
    bench.signal().hold(1001, 0.0f);
    bench.start();
    bench.run(4096);
    EXPECT_TRUE(std::isnan(bench.out(1000)));
    // The block that carried the NaN ends at 1024; from there the filter is clear again.
    for (sample_time t = 1024; t < 4096; ++t) {
        ASSERT_EQ(bench.out(t), 0.0f) << t;
    }
    EXPECT_EQ(bench.filter().state1(), 0.0f);
    EXPECT_EQ(bench.filter().state2(), 0.0f);
}

TEST(AllPassSafety, AZeroHertzCentreStaysStableWithAHeldInput) {
    // 0 V at one volt per kHz asks for 0 Hz, where both poles would sit on the unit circle and
    // the inner state of a held input would grow without bound.
    filter_bench<AllPass> bench(kRate);
    bench.set(AllPass::kPitchPlug, "0");
    bench.set(AllPass::kFreqScalePlug, "1");
    bench.signal().hold(0, 1.0f);
    bench.start();
    bench.run_until(4 * kOneSecond);
    const float c2 = bench.filter().coefficient2();
    EXPECT_LT(c2, 1.0f);
    EXPECT_LT(bench.filter().coefficient1(), 1.0f + c2);
    // The centre is held at 1e-4 of the rate, 4.41 Hz (read from the tables).
    const AllPass::coefficients lowest = AllPass::direct_coefficients(1e-4f, 0.5f);
    EXPECT_NEAR(c2, lowest.c2, 1e-5);
    EXPECT_NEAR(bench.filter().coefficient1(), lowest.c1, 1e-5);
    const float after_four = bench.filter().state1();
    bench.run_until(8 * kOneSecond);
    EXPECT_EQ(filter_test::count_bad_samples(bench.out(), 0, bench.out().size()), 0u);
    // The inner state rests where the held input puts it instead of growing.
    EXPECT_LT(std::fabs(after_four), 1e6f);
    EXPECT_NEAR(bench.filter().state1(), after_four, 0.01f * std::fabs(after_four));
}

TEST(AllPassSafety, NaNPitchAndResonanceReadAsZero) {
    filter_bench<AllPass> bench(kRate);
    bench.drive(AllPass::kPitchPlug)->steady(0, std::numeric_limits<float>::quiet_NaN());
    bench.drive(AllPass::kResonancePlug)->steady(0, std::numeric_limits<float>::quiet_NaN());
    bench.signal().sine(0, 2.0f, 100.0);
    bench.start();
    bench.run(4096);
    EXPECT_EQ(filter_test::count_bad_samples(bench.out(), 0, 4096), 0u);
    // 0 V is 13.75 Hz; NaN resonance gives the lowest band factor.
    const exact_coefficients exact = exact_for(13.75, 0.5);
    EXPECT_NEAR(bench.filter().coefficient2(), exact.c2, 1e-5);
}

}  // namespace
