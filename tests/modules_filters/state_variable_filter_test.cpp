// "SV Filter" on a running engine: its two shared tables, damping and the resonance limit, the
// coefficient from pitch voltage and "Freq Scale", the four outputs measured against the
// state-variable recursion's closed-form response, the cheaper routines chosen from the
// wiring, per-sample modulation, settling (input on "Low Pass", exact zeros elsewhere) and
// sleeping, and recovery from NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <utility>
#include <vector>

#include "engine/lookup_table.h"
#include "filters_test_support.h"
#include "modules/filter_test_rig.h"
#include "modules/signal/filters/ug_filter_sv.h"

namespace {

using Sv = ug_filter_sv;
using filter_test::kVolt;
using filter_test::to_db;
using filters_test::fit_sine;
using filters_test::multi_output_bench;
using filters_test::phase_difference;

constexpr double kRate = 44100.0;
constexpr sample_time kOneSecond = 44100;
// Pi is rounded to float before it is widened, so reference values share the rounding of float
// code instead of differing from it in the seventh digit.
constexpr double kPiFloat = static_cast<double>(3.1415927f);
// The list serves twice: it tells the bench which outputs to wire, and the tests loop over it to
// read them back. Wiring the four together also selects the routine that computes them all.
const std::vector<int> kAllOutputs = {Sv::kLowPassPlug, Sv::kHiPassPlug, Sv::kBandPassPlug,
                                      Sv::kBandRejectPlug};

// The four responses of low += c band; high = s - q band - low; band += c high.
std::complex<double> sv_response(int output, double c, double q, double hz, double rate = kRate) {
    const std::complex<double> z1 = filters_test::unit_delay(hz, rate);
    // Subtracting the previous sample is multiplication by u, so the step low += c band, which
    // uses the previous band, becomes low * u = c * z1 * band. The step band += c high uses the
    // new high and becomes band * u = c * high.
    const std::complex<double> u = 1.0 - z1;
    // Putting both steps into high = s - q band - low, where band is the previous one and low the
    // new one, leaves an equation in high alone. Multiplying by u squared gives this quotient. The
    // frequency must not be 0, because u is then 0 and the band and low forms divide zero by zero.
    const std::complex<double> high = u * u / (u * u + q * c * z1 * u + c * c * z1);
    const std::complex<double> band = c * high / u;
    const std::complex<double> low = c * c * z1 * high / (u * u);
    switch (output) {
        case Sv::kLowPassPlug:
            return low;
        case Sv::kHiPassPlug:
            return high;
        case Sv::kBandPassPlug:
            return band;
        default:
            return high + low;
    }
}

// The table entry for pitch index i: 2 pi f / SR with f held at half the rate.
double cutoff_entry(int i, double rate = kRate) {
    // The factor 0.01953125 is 10 / 512, so 512 steps span 10 V. Index 256 gives 5 V and 440 Hz,
    // and index 512 gives 10 V and 14080 Hz unless half the rate is lower.
    const double hz = std::min(440.0 * std::exp2(i * 0.01953125 - 5.0), 0.5 * rate);
    return hz * (kPiFloat / rate) * 2.0;
}

// --- tables, damping, limit, coefficient ---

TEST(SvTables, CutoffPerRateAndLimitForEveryRate) {
    // The tables are looked up after start, since starting the unit is what fills them. The cutoff
    // table is keyed by the sample rate because its entries are divided by it; the limit depends
    // on resonance alone and is shared between rates.
    multi_output_bench<Sv> bench({Sv::kLowPassPlug});
    bench.start();
    ULookup* cutoff = bench.tables().float_table("ug_filter_sv Cutoff", 44100);
    ULookup* limit = bench.tables().float_table("ug_filter_sv Resonance Limit", kNoRateKey);
    ASSERT_TRUE(cutoff->is_filled());
    ASSERT_TRUE(limit->is_filled());
    // There are 512 steps, so entries 0 to 512 mark their ends, and entry 513 gives a reader that
    // interpolates from 512 a next entry to use.
    ASSERT_EQ(cutoff->size(), 514);
    ASSERT_EQ(limit->size(), 514);
    for (int i : {0, 100, 256, 400, 512, 513}) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(cutoff->GetValue(i), static_cast<float>(cutoff_entry(i)));
    }
    EXPECT_FLOAT_EQ(cutoff->GetValue(256), static_cast<float>(2.0 * kPiFloat * 440.0 / kRate));
    EXPECT_FLOAT_EQ(limit->GetValue(0), 0.78f);
    // At index 256 the polynomial is (0.000025 x 256 + 0.009) x 256 + 7.8 = 11.7424, and a tenth
    // of that is 1.1742. The limit rises with the index, so more resonance permits a higher
    // cutoff.
    EXPECT_NEAR(limit->GetValue(256), 1.1742f, 1e-4f);
    EXPECT_NEAR(limit->GetValue(511), 1.8927f, 1e-4f);
    // At 22.05 kHz the top of the cutoff table is half the rate: 2 pi x 0.5 = pi.
    multi_output_bench<Sv> slow({Sv::kLowPassPlug}, 22050.0);
    slow.start();
    EXPECT_FLOAT_EQ(slow.tables().float_table("ug_filter_sv Cutoff", 22050)->GetValue(512),
                    3.1415927f);
}

TEST(SvCoefficients, DampingAndLimitFromTheResonance) {
    multi_output_bench<Sv> bench({Sv::kLowPassPlug});
    bench.start();
    const Sv& sv = bench.unit();
    struct resonance_case {
        float r;
        float q;
        int limit_index;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Damping is 2 - 2r with r held between 0 and 0.9992, and the limit index is 512 r cut to a
    // whole number. At the top 512 x 0.9992 = 511.6 gives 511. Negative and NaN resonance must
    // both end at r = 0, and 7.0 at the same place as 1.0.
    for (const resonance_case& c :
         {resonance_case{0.0f, 2.0f, 0}, resonance_case{-0.5f, 2.0f, 0},
          resonance_case{nan, 2.0f, 0}, resonance_case{0.25f, 1.5f, 128},
          resonance_case{0.5f, 1.0f, 256}, resonance_case{0.9992f, 2.0f - 2.0f * 0.9992f, 511},
          resonance_case{1.0f, 2.0f - 2.0f * 0.9992f, 511},
          resonance_case{7.0f, 2.0f - 2.0f * 0.9992f, 511}}) {
        SCOPED_TRACE(c.r);
        EXPECT_FLOAT_EQ(Sv::resonance_to_damping(c.r), c.q);
        const float i = static_cast<float>(c.limit_index);
        EXPECT_FLOAT_EQ(sv.resonance_limit(c.r), ((0.000025f * i + 0.009f) * i + 7.8f) * 0.1f);
    }
    // The damping never reaches zero, even at full resonance. With q = 0 nothing would take energy
    // out of the recursion and it would ring without end.
    EXPECT_NEAR(Sv::resonance_to_damping(1.0f), 0.0016f, 1e-7f);
}

struct coefficient_case {
    const char* scale;
    const char* pitch;
    const char* resonance;
    double expected;
};

class SvCoefficient : public ::testing::TestWithParam<coefficient_case> {};

// The coefficient is read after a short run, once the pin values have reached the unit. The
// expectation is worked out in double precision from the formulas, so it does not lean on the
// unit's own tables.
TEST_P(SvCoefficient, FromPitchAndCappedByTheLimit) {
    const coefficient_case c = GetParam();
    multi_output_bench<Sv> bench({Sv::kLowPassPlug});
    bench.set(Sv::kFreqScalePlug, c.scale);
    bench.set(Sv::kPitchPlug, c.pitch);
    bench.set(Sv::kResonancePlug, c.resonance);
    bench.start();
    bench.run_until(64);
    // The relative part covers float rounding and the absolute part keeps the tolerance usable for
    // the floor case, where the expected value is only 0.00001.
    EXPECT_NEAR(bench.unit().coefficient(), c.expected, 2e-6 * c.expected + 1e-9);
}

// Pitch "6" is 0.6 x 512 = 307.2, so the value lies a fifth of the way from entry 307 to 308.
// Below 0 V the table has no entry, and "-1" is computed as 440 / 64 = 6.875 Hz. "10" asks for
// 14080 Hz, a coefficient of about 2.006, which each of the three resonance limits used here cuts
// down.
INSTANTIATE_TEST_SUITE_P(
    PitchScaleAndResonance, SvCoefficient,
    ::testing::Values(
        coefficient_case{"0", "5", "5", cutoff_entry(256)},  // 440 Hz from the table
        coefficient_case{"0", "6", "5",
                         cutoff_entry(307) + 0.2 * (cutoff_entry(308) - cutoff_entry(307))},
        coefficient_case{"0", "-1", "5", 2.0 * kPiFloat * 6.875 / kRate},  // computed directly
        coefficient_case{"1", "0.5", "5", 2.0 * kPiFloat * 500.0 / kRate},
        coefficient_case{"1", "-0.5", "5", 0.00001},  // raised to the floor
        coefficient_case{"0", "10", "0", 0.78},       // about 5.5 kHz at most
        coefficient_case{"0", "12", "10", ((0.000025 * 511 + 0.009) * 511 + 7.8) * 0.1},
        coefficient_case{"0", "10", "5", ((0.000025 * 256 + 0.009) * 256 + 7.8) * 0.1}));

// --- response ---

struct response_case {
    const char* pitch;
    const char* resonance;
    double hz;
};

class SvResponse : public ::testing::TestWithParam<response_case> {};

TEST_P(SvResponse, AllFourOutputsMatchTheClosedForm) {
    const response_case c = GetParam();
    multi_output_bench<Sv> bench(kAllOutputs);
    bench.set(Sv::kPitchPlug, c.pitch);
    bench.set(Sv::kResonancePlug, c.resonance);
    bench.signal().sine(0, 1.0f, c.hz);
    bench.start();
    bench.run_until(32768);
    EXPECT_EQ(bench.unit().current_process_routine(),
              static_cast<ug_base::process_routine>(&Sv::process_all_outputs));
    for (int output : kAllOutputs) {
        SCOPED_TRACE(output);
        const auto fit = fit_sine(bench.out(output), 16384, 32768, c.hz, kRate, kVolt);
        // The response is built from the coefficient and damping the unit reports, so this test
        // judges the recursion alone. Whether those two numbers follow from the pins is settled by
        // the coefficient and damping tests.
        const std::complex<double> h =
            sv_response(output, bench.unit().coefficient(), bench.unit().damping(), c.hz);
        EXPECT_NEAR(to_db(fit.gain), to_db(std::abs(h)), 0.02);
        EXPECT_NEAR(phase_difference(fit.phase, std::arg(h)), 0.0, 3e-3);
    }
}

// Resonance "0", "5" and "9" give damping 2, 1 and 0.2, from heavily damped to a clear peak. With
// pitch "5" the probes at 110 and 1760 Hz lie two octaves below and above the cutoff, where the
// outputs differ most.
INSTANTIATE_TEST_SUITE_P(
    PitchResonanceAndFrequency, SvResponse,
    ::testing::Values(response_case{"5", "5", 440.0}, response_case{"5", "5", 110.0},
                      response_case{"5", "5", 1760.0}, response_case{"5", "0", 440.0},
                      response_case{"5", "9", 440.0}, response_case{"7", "3", 3000.0},
                      response_case{"3", "7", 100.0}));

TEST(SvResponse, ResonanceRaisesThePeakAtTheCutoff) {
    // The starting value is far below any real gain, so the first step passes and the comparison
    // begins with the second. The dampings are 2, 1.4, 0.8 and 0.2. The smallest step is the
    // first, 20 log10(2 / 1.4) = 3.1 dB, which leaves little above the 3 dB asked.
    double previous = -100.0;
    for (const char* resonance : {"0", "3", "6", "9"}) {
        SCOPED_TRACE(resonance);
        multi_output_bench<Sv> bench({Sv::kLowPassPlug});
        bench.set(Sv::kPitchPlug, "5");
        bench.set(Sv::kResonancePlug, resonance);
        bench.signal().sine(0, 0.5f, 440.0);
        bench.start();
        bench.run_until(32768);
        // The input is 0.5 V here, so the fit's reference has to be halved as well; with the full
        // kVolt each gain would read 6 dB low.
        const double db = to_db(
            fit_sine(bench.out(Sv::kLowPassPlug), 16384, 32768, 440.0, kRate, 0.5 * kVolt).gain);
        EXPECT_GT(db, previous + 3.0);
        previous = db;
    }
    EXPECT_GT(previous, 12.0);  // q = 0.2 at 9 V: about 1 / q at the cutoff
}

// --- routines chosen from the wiring ---

TEST(SvRoutines, OnlyLowPassWiredRunsTheLowpassLoopAndWritesNothingElse) {
    multi_output_bench<Sv> bench({Sv::kLowPassPlug});
    bench.set(Sv::kPitchPlug, "6");
    bench.set(Sv::kResonancePlug, "4");
    bench.signal().sine(0, 2.0f, 700.0);
    bench.start();
    bench.run_until(16384);
    EXPECT_TRUE(bench.unit().lowpass_only());
    EXPECT_FALSE(bench.unit().highpass_only());
    EXPECT_EQ(bench.unit().current_process_routine(),
              static_cast<ug_base::process_routine>(&Sv::process_lowpass_static));
    // The gain is measured against 2 V, the amplitude of the input. Comparing with the same closed
    // form as the full routine shows that the cheaper loop gives the same low-pass response.
    const auto fit = fit_sine(bench.out(Sv::kLowPassPlug), 8192, 16384, 700.0, kRate, 2 * kVolt);
    const auto h =
        sv_response(Sv::kLowPassPlug, bench.unit().coefficient(), bench.unit().damping(), 700.0);
    EXPECT_NEAR(to_db(fit.gain), to_db(std::abs(h)), 0.02);
    // The unwired outputs have no recording, so their buffers are read directly from the plugs.
    // They must hold zeros: the lowpass loop skips them, and whatever was left there would
    // otherwise stay.
    for (int output : {Sv::kHiPassPlug, Sv::kBandPassPlug, Sv::kBandRejectPlug}) {
        const float* samples = bench.unit().get_plug(output)->GetSamples();
        for (int i = 0; i < bench.block(); ++i) {
            ASSERT_EQ(samples[i], 0.0f) << output;
        }
    }
}

TEST(SvRoutines, OnlyHiPassWiredRunsTheHighpassLoop) {
    multi_output_bench<Sv> bench({Sv::kHiPassPlug});
    bench.set(Sv::kPitchPlug, "6");
    bench.set(Sv::kResonancePlug, "4");
    bench.signal().sine(0, 2.0f, 300.0);
    bench.start();
    bench.run_until(16384);
    EXPECT_TRUE(bench.unit().highpass_only());
    EXPECT_FALSE(bench.unit().lowpass_only());
    EXPECT_EQ(bench.unit().current_process_routine(),
              static_cast<ug_base::process_routine>(&Sv::process_highpass_static));
    const auto fit = fit_sine(bench.out(Sv::kHiPassPlug), 8192, 16384, 300.0, kRate, 2 * kVolt);
    const auto h =
        sv_response(Sv::kHiPassPlug, bench.unit().coefficient(), bench.unit().damping(), 300.0);
    EXPECT_NEAR(to_db(fit.gain), to_db(std::abs(h)), 0.02);
    // The loop still has to work out the low value to obtain the high one, but it keeps it in the
    // filter's state and leaves the "Low Pass" buffer at zero.
    const float* low = bench.unit().get_plug(Sv::kLowPassPlug)->GetSamples();
    for (int i = 0; i < bench.block(); ++i) {
        ASSERT_EQ(low[i], 0.0f);
    }
}

TEST(SvRoutines, BandPassOrBandRejectWiredRunsEveryOutput) {
    // The third case wires two outputs that each have a cheap routine of their own. Neither
    // routine can fill the other's buffer, so the pair has to fall back to the full one.
    for (const std::vector<int>& wired :
         {std::vector<int>{Sv::kBandPassPlug}, std::vector<int>{Sv::kBandRejectPlug},
          std::vector<int>{Sv::kLowPassPlug, Sv::kHiPassPlug}}) {
        multi_output_bench<Sv> bench(wired);
        bench.signal().sine(0, 2.0f, 300.0);
        bench.start();
        bench.run_until(256);
        EXPECT_FALSE(bench.unit().lowpass_only());
        EXPECT_FALSE(bench.unit().highpass_only());
        EXPECT_EQ(bench.unit().current_process_routine(),
                  static_cast<ug_base::process_routine>(&Sv::process_all_outputs));
    }
}

// --- modulation ---

// The filter's table reading: j = floor(512 p), linear to the next entry, entry 512 on top.
float read_table(const ULookup& table, float p) {
    // p is a tenth of the pitch voltage, so 5 V is p = 0.5 and x = 256. The callers pass positive
    // values; a negative one would be cut towards zero and give a wrong fraction.
    const float x = 512.0f * p;
    if (x >= 512.0f) {
        return table.GetValue(512);
    }
    // With x below 512, j is at most 511 and j + 1 at most 512. The operations follow a fixed
    // order because the results are compared bit for bit.
    const int j = static_cast<int>(x);
    const float t = x - static_cast<float>(j);
    return table.GetValue(j) + t * (table.GetValue(j + 1) - table.GetValue(j));
}

TEST(SvModulation, StreamingPitchRetunesTheLowpassEverySample) {
    multi_output_bench<Sv> bench({Sv::kLowPassPlug});
    filter_test::scripted_source* pitch = bench.drive(Sv::kPitchPlug);
    pitch->ramp(0, 2.0f, 9.0 / 8192);  // 2 V to 11 V, past the table's top and the limit
    bench.set(Sv::kResonancePlug, "6");
    bench.signal().sine(0, 2.0f, 300.0);
    bench.start();
    bench.run_until(8192);
    EXPECT_EQ(bench.unit().current_process_routine(),
              static_cast<ug_base::process_routine>(&Sv::process_lowpass_modulated));
    const ULookup& table = *bench.tables().float_table("ug_filter_sv Cutoff", 44100);
    // The resonance stays at 6 V, so the limit and the damping are worked out once before the
    // loop. The index is 307, which makes the limit about 1.292, and q is 0.8.
    const float limit = bench.unit().resonance_limit(0.6f);
    const float q = Sv::resonance_to_damping(0.6f);
    float low = 0, band = 0;
    for (sample_time t = 0; t < 8192; ++t) {
        const float c = std::min(read_table(table, pitch->value_at(t)), limit);
        const float s = bench.signal().value_at(t);
        // The order of the three steps is part of the filter: low uses the band of the previous
        // sample, high uses that same band and the new low, and band uses the new high. Swapping
        // two of them gives a different filter, and even a regrouping could break the exact
        // comparison below.
        low = low + c * band;
        const float high = s - q * band - low;
        band = c * high + band;
        ASSERT_EQ(bench.out(Sv::kLowPassPlug)[static_cast<size_t>(t)], low) << t;
    }
    // The pitch ends near 11 V, where the table reading stays at its top of about 2.006. That is
    // above the limit, so the last coefficient is the limit itself.
    EXPECT_EQ(bench.unit().coefficient(), limit);
}

TEST(SvModulation, StreamingResonanceIsTakenPerSampleWhenEveryOutputRuns) {
    // "Band Pass" is wired because it forces the full routine, which reads the resonance for each
    // sample.
    multi_output_bench<Sv> bench({Sv::kBandPassPlug});
    filter_test::scripted_source* resonance = bench.drive(Sv::kResonancePlug);
    resonance->ramp(0, -1.0f, 12.0 / 8192);  // -1 V to 11 V
    bench.set(Sv::kPitchPlug, "9.5");
    bench.signal().sine(0, 1.0f, 3000.0);
    bench.start();
    bench.run_until(8192);
    const ULookup& table = *bench.tables().float_table("ug_filter_sv Cutoff", 44100);
    // 9.5 V is about 9956 Hz and a coefficient near 1.42. The limit moves from 0.78 to 1.893
    // during the ramp, so it caps the cutoff until the resonance reaches about 7 V and then lets
    // the pitch through. Both branches of the minimum are exercised.
    const float pitch_c = read_table(table, 0.95f);
    float low = 0, band = 0;
    for (sample_time t = 0; t < 8192; ++t) {
        float r = resonance->value_at(t);
        // The resonance is held in range before the damping and the limit are derived from it, so
        // the two agree on one value. The ramp goes below 0 V and above 10 V to reach both ends.
        r = r <= 0.0f ? 0.0f : std::min(r, Sv::kHighestResonance);
        const float q = 2.0f - 2.0f * r;
        const float c = std::min(pitch_c, bench.unit().resonance_limit(r));
        const float s = bench.signal().value_at(t);
        low = low + c * band;
        const float high = s - q * band - low;
        band = c * high + band;
        ASSERT_EQ(bench.out(Sv::kBandPassPlug)[static_cast<size_t>(t)], band) << t;
    }
}

TEST(SvModulation, LoweringTheResonanceCapsTheCutoffUntilThePitchChanges) {
    multi_output_bench<Sv> bench({Sv::kLowPassPlug});
    filter_test::scripted_source* resonance = bench.drive(Sv::kResonancePlug);
    filter_test::scripted_source* pitch = bench.drive(Sv::kPitchPlug);
    // The resonance drops at 1000 and returns at 2000, while the pitch stays at 10 V throughout.
    // Its event at 3000 repeats the same voltage, so what happens there is due to the event alone.
    resonance->hold(0, 10.0f);
    resonance->hold(1000, 0.0f);
    resonance->hold(2000, 10.0f);
    pitch->hold(0, 10.0f);
    pitch->hold(3000, 10.0f);
    bench.signal().sine(0, 1.0f, 300.0);
    bench.start();
    const float top = bench.unit().resonance_limit(1.0f);
    // The stops are multiples of 64: 960, 1984 and 2944 fall just before the next change, and 3072
    // just after the pitch event at 3000. Each reading therefore shows the effect of one change.
    bench.run_until(960);
    EXPECT_FLOAT_EQ(bench.unit().coefficient(), top);  // 14.08 kHz asked, capped at 1.893
    bench.run_until(1984);
    EXPECT_FLOAT_EQ(bench.unit().coefficient(), 0.78f);
    bench.run_until(2944);
    // The limit rises at once, but the coefficient was overwritten by the lower cap and the
    // uncapped value is not kept. It takes a pitch change to compute it afresh.
    EXPECT_FLOAT_EQ(bench.unit().limit(), top);
    EXPECT_FLOAT_EQ(bench.unit().coefficient(), 0.78f);  // still capped
    bench.run_until(3072);
    EXPECT_FLOAT_EQ(bench.unit().coefficient(), top);  // the pitch's change lifts it
}

// --- settling and sleeping ---

TEST(SvSettle, LowPassHoldsTheInputAndTheOthersExactZerosThenAllFourStop) {
    multi_output_bench<Sv> bench(kAllOutputs);
    bench.set(Sv::kPitchPlug, "5");
    bench.set(Sv::kResonancePlug, "5");
    bench.signal().hold(0, 2.0f);
    bench.start();
    bench.run_until(kOneSecond - bench.block());
    EXPECT_FALSE(bench.unit().is_settled());
    // The check due at one second is the one event waiting. If none were queued the filter would
    // run on a static input for good.
    EXPECT_EQ(bench.unit().pending_event_count(), 1u);
    bench.run_until(kOneSecond + 4 * bench.block());
    EXPECT_TRUE(bench.unit().is_settled());
    EXPECT_TRUE(bench.unit().is_sleeping());
    // These states are the fixed point of the recursion. With low equal to the input and band at
    // 0, high is s - 0 - s = 0 and nothing moves, so the filter can later resume without a jump.
    EXPECT_EQ(bench.unit().low_state(), 2.0f * kVolt);
    EXPECT_EQ(bench.unit().band_state(), 0.0f);
    for (sample_time t = kOneSecond; t < bench.clock(); ++t) {
        const auto i = static_cast<size_t>(t);
        ASSERT_EQ(bench.out(Sv::kLowPassPlug)[i], 2.0f * kVolt) << t;
        ASSERT_EQ(bench.out(Sv::kHiPassPlug)[i], 0.0f) << t;
        ASSERT_EQ(bench.out(Sv::kBandPassPlug)[i], 0.0f) << t;
        ASSERT_EQ(bench.out(Sv::kBandRejectPlug)[i], 0.0f) << t;
    }
    // The check at 44100 falls 4 samples into an engine block of 64: the hold runs out in the
    // block after, and the outputs are announced static at that block's end.
    const sample_time stop = (kOneSecond / 64 + 2) * 64;
    // The stop falls at (689 + 2) x 64 = 44224. The four outputs must stop together, since they
    // come out of one loop.
    for (int output : kAllOutputs) {
        SCOPED_TRACE(output);
        EXPECT_EQ(bench.announced(output),
                  (std::vector<std::pair<sample_time, int>>{{0, ST_RUN}, {stop, ST_STOP}}));
    }
}

TEST(SvSettle, ANewInputWakesItAndRestartsTheChecks) {
    multi_output_bench<Sv> bench({Sv::kLowPassPlug});
    bench.set(Sv::kPitchPlug, "5");
    bench.signal().hold(0, 2.0f);
    bench.signal().hold(100000, -1.0f);
    bench.start();
    bench.run_until(100000 - bench.block());
    ASSERT_TRUE(bench.unit().is_sleeping());
    bench.run_until(100000 + bench.block());
    EXPECT_FALSE(bench.unit().is_settled());
    // Ten samples after the change the output has already left 2 V on its way to -1 V, so the
    // filter is computing again and not repeating the held value.
    EXPECT_LT(bench.out(Sv::kLowPassPlug)[100010], 2.0f * kVolt);
    bench.run_until(100000 + kOneSecond + 4 * bench.block());
    EXPECT_TRUE(bench.unit().is_sleeping());
    EXPECT_EQ(bench.out(Sv::kLowPassPlug).back(), -1.0f * kVolt);
    // The four announcements are run and stop for the first value, then run and stop for the
    // second.
    EXPECT_EQ(bench.announced(Sv::kLowPassPlug).size(), 4u);
}

TEST(SvSettle, AStreamingInputNeverSettles) {
    multi_output_bench<Sv> bench({Sv::kLowPassPlug});
    bench.signal().sine(0, 1.0f, 50.0);
    bench.start();
    // The run passes the checks at 44100, 88200 and 132300. One event is pending afterwards, so
    // each check that finds a streaming input queues exactly one successor.
    bench.run_until(3 * kOneSecond + 100);
    EXPECT_FALSE(bench.unit().is_settled());
    EXPECT_FALSE(bench.unit().is_sleeping());
    EXPECT_EQ(bench.unit().pending_event_count(), 1u);
}

// --- safety ---

TEST(SvSafety, NaNIsClearedAtTheNextCheck) {
    multi_output_bench<Sv> bench(kAllOutputs);
    bench.set(Sv::kPitchPlug, "5");
    bench.signal().hold(1000, std::numeric_limits<float>::quiet_NaN());
    // The input is clean again after ten samples, but low and band feed each other and would carry
    // the NaN on for good. The sample just before the check shows that it is still there, and the
    // check has to reset both states.
    bench.signal().hold(1010, 0.0f);
    bench.start();
    bench.run_until(kOneSecond + 4 * bench.block());
    EXPECT_TRUE(std::isnan(bench.out(Sv::kLowPassPlug)[kOneSecond - 1]));
    for (int output : kAllOutputs) {
        for (sample_time t = kOneSecond; t < bench.clock(); ++t) {
            ASSERT_EQ(bench.out(output)[static_cast<size_t>(t)], 0.0f) << output << " " << t;
        }
    }
    EXPECT_TRUE(bench.unit().is_sleeping());
}

TEST(SvSafety, NegativeFrequenciesStreamingAtOneVoltPerKilohertzStayStable) {
    multi_output_bench<Sv> bench({Sv::kLowPassPlug});
    bench.set(Sv::kFreqScalePlug, "1");
    bench.set(Sv::kResonancePlug, "10");
    // A steady source keeps the pin in its streaming state although the value does not move, so
    // the per-sample path is used at -2 V, which asks for -2000 Hz. Full resonance leaves the
    // least damping, 0.0016, to hide an error.
    bench.drive(Sv::kPitchPlug)->steady(0, -2.0f);
    bench.signal().sine(0, 1.0f, 100.0);
    bench.start();
    bench.run_until(2 * kOneSecond);
    // The poles of the recursion multiply to 1 - q c, so a negative c would put that product above
    // 1 and the output would grow. Raising c to a small positive floor keeps it below 1.
    EXPECT_EQ(bench.unit().coefficient(), Sv::kLowestCoefficient);
    EXPECT_EQ(filter_test::count_bad_samples(bench.out(Sv::kLowPassPlug), 0,
                                             bench.out(Sv::kLowPassPlug).size()),
              0u);
    // The input peaks at 0.1, so the bound allows ten times that. A growing oscillation would pass
    // it well within two seconds.
    float peak = 0.0f;
    for (float v : bench.out(Sv::kLowPassPlug)) {
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LT(peak, 1.0f);
}

TEST(SvSafety, SilenceAfterABurstEndsInExactZerosWithoutDenormals) {
    multi_output_bench<Sv> bench(kAllOutputs);
    bench.set(Sv::kPitchPlug, "3");
    bench.set(Sv::kResonancePlug, "9");
    bench.signal().sine(0, 5.0f, 80.0);
    // The burst leaves a ringing tail, since 9 V of resonance gives a damping of just 0.2. The
    // tail shrinks by a constant factor and would not reach zero quickly by itself, so the exact
    // zeros asked for at the end come from settling.
    bench.signal().hold(2000, 0.0f);
    bench.start();
    bench.run_until(4 * kOneSecond);
    for (int output : kAllOutputs) {
        EXPECT_EQ(filter_test::count_bad_samples(bench.out(output), 0, bench.out(output).size()),
                  0u);
    }
    EXPECT_TRUE(bench.unit().is_sleeping());
    EXPECT_EQ(bench.out(Sv::kLowPassPlug).back(), 0.0f);
}

}  // namespace

namespace {

TEST(SvSettle, APitchChangeWhileSettledLeavesItHoldingAndAsleep) {
    multi_output_bench<Sv> bench(kAllOutputs);
    filter_test::scripted_source* pitch = bench.drive(Sv::kPitchPlug);
    pitch->hold(0, 5.0f);
    pitch->hold(60000, 8.0f);
    bench.set(Sv::kResonancePlug, "5");
    bench.signal().hold(0, 1.0f);
    bench.start();
    // The run ends before the pitch event, and the filter must already be asleep for the rest to
    // mean anything; that is why the next check stops the test.
    bench.run_until(60000 - 64);
    ASSERT_TRUE(bench.unit().is_sleeping());
    bench.run_until(60000 + 4 * bench.block());
    EXPECT_TRUE(bench.unit().is_settled());
    EXPECT_TRUE(bench.unit().is_sleeping());
    // The new pitch is taken in although nothing is being filtered: 8 V is 0.8 as a sample value.
    // The next input that wakes the filter then meets the right cutoff.
    EXPECT_FLOAT_EQ(bench.unit().coefficient(), bench.unit().pitch_to_coefficient(0.8f));
    // The range begins after the filter has settled and runs across the pitch change at 60000. At
    // the settled point low equals the input and band is 0 for any coefficient, so retuning must
    // not disturb a single sample.
    for (sample_time t = 50000; t < bench.clock(); ++t) {
        ASSERT_EQ(bench.out(Sv::kLowPassPlug)[static_cast<size_t>(t)], 0.1f) << t;
        ASSERT_EQ(bench.out(Sv::kBandPassPlug)[static_cast<size_t>(t)], 0.0f) << t;
    }
}

TEST(SvModulation, OutputDoesNotDependOnHowTheHostCutsBlocks) {
    multi_output_bench<Sv> small(kAllOutputs, kRate, 64);
    multi_output_bench<Sv> large(kAllOutputs, kRate, 441);  // engine blocks of 63
    for (auto* bench : {&small, &large}) {
        // The pitch streams and then holds from 3001, and the resonance jumps to 8 V at 1500.
        // Those times are multiples of neither 64 nor 63, so each bench has to cut its blocks
        // there, at different places.
        filter_test::scripted_source* pitch = bench->drive(Sv::kPitchPlug);
        pitch->ramp(0, 4.0f, 0.0005);
        pitch->hold(3001, 6.0f);
        bench->drive(Sv::kResonancePlug)->hold(1500, 8.0f);
        bench->signal().sine(0, 3.0f, 330.0);
        bench->start();
        bench->run_until(8192);
    }
    // The samples are compared exactly on the four outputs. State lost or applied late at a block
    // edge would first appear as a small difference, which a tolerance could hide.
    for (int output : kAllOutputs) {
        for (size_t t = 0; t < 8192; ++t) {
            ASSERT_EQ(small.out(output)[t], large.out(output)[t]) << output << " " << t;
        }
    }
}

}  // namespace
