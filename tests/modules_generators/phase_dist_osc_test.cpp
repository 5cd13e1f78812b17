// "Phase Dist Osc" on a running engine, against a plain model of the phase-distortion rule (each
// shape's breakpoints moved by the depth, the cosine read at the bent phase, the resonant shapes'
// window, the 7 Hz DC tracker): every shape at depth 0 and at half depth, two shapes taking turns
// cycle by cycle, the depth limit, silence above the cosine table's limit and the resume where
// the phase stopped, streaming pitch, 1 V/kHz, and the DC removal. Plus its pin table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "modules/scripted_source.h"
#include "modules/signal/generators/ug_oscillator_pd.h"
#include "modules/signal_analysis.h"
#include "tests/engine/pin_table.h"

namespace {

using module_test::frequency_by_zero_crossings;
using module_test::module_engine;
using module_test::sample_sink;
using module_test::scripted_source;
using Osc = ug_oscillator_pd;

// Each test builds an osc_rig, which holds an engine, the oscillator and a sink, then sets or
// wires the pins, runs, and reads the recorded samples back. Most tests then step a pd_model
// beside the recording. The model takes its increment and DC coefficient from the oscillator after
// the run, so comparing with it proves wave shape and turn-taking but not pitch. Pitch is
// therefore measured separately by zero crossings, and both constants have checks of their own.
// Where two runs must agree exactly, their recordings are compared with each other and the
// tolerance is not used.
constexpr double kRate = 44100.0;
// Linear interpolation of 512 points per cycle reads a cosine of 5 V within 1e-5.
constexpr float kTableTolerance = 4e-5f;

// --- the model ---

struct point {
    // Breakpoint position in the period at depth 0, then the cosine phase in cycles reached there,
    // then the shift of the position per unit of depth. For shapes 5 to 7 the third value is the
    // window height instead, and the second is not read.
    float a, b, c;
};

// Only 0 to 7 give a usable list: pd_model::value reads at least two points, so an empty one must
// not reach it.
std::vector<point> shape_points(int shape) {
    // Uses each position as its cosine phase too, so at depth 0 the bent phase equals the plain
    // one.
    auto plain = [](std::vector<std::pair<float, float>> ac) {
        std::vector<point> p;
        for (auto [a, c] : ac) {
            p.push_back({a, a, c});
        }
        return p;
    };
    switch (shape) {
        // At depth 0.5 the middle point moves from 0.5 to 0.25: the first half of the cosine takes
        // a quarter of the period, the second half the other three quarters.
        case 0:
            return plain({{0, 0}, {0.5f, -0.5f}, {1, 0}});
        // At depth 0.5 the positions are 0, 0.125, 0.375, 0.625, 0.875 and 1. The cosine rests at
        // its peak, falls between 0.125 and 0.375, rests at its trough, and rises again between
        // 0.625 and 0.875.
        case 1:
            return plain({{0, 0}, {0, 0.25f}, {0.5f, -0.25f}, {0.5f, 0.25f}, {1, -0.25f}, {1, 0}});
        // At depth 0.5 the whole cosine cycle runs between 0.25 and 0.75, with the peak held on
        // both sides.
        case 2:
            return plain({{0, 0}, {0, 0.5f}, {1, -0.5f}, {1, 0}});
        // The phase reaches 2 at the end, so a period holds two cosine cycles. Depth moves only
        // the border between them.
        case 3:
            return {{0, 0, 0}, {0.5f, 1, -0.5f}, {1, 2, 0}};
        // The first half stays unbent; at depth 0.5 the second half-cycle ends at 0.75 and the
        // peak is held from there.
        case 4:
            return plain({{0, 0}, {0.5f, 0}, {1, -0.5f}, {1, 0}});
        case 5:
            return plain({{0, 1}, {1, 0}});
        case 6:
            return plain({{0, 0}, {0.5f, 1}, {1, 0}});
        case 7:
            return plain({{0, 1}, {0.5f, 1}, {1, 0}});
        default:
            return {};
    }
}

struct pd_model {
    std::vector<std::vector<point>> waves;
    std::vector<bool> resonant;
    float h;
    uint32_t increment;
    uint32_t phase = 0;
    float dc = 0.0f;
    size_t wave = 0;

    // Shapes are given in playing order, Wave1 first. The increment is the phase step per sample,
    // where 2^32 is one period.
    pd_model(std::vector<int> shapes, float dc_coefficient, uint32_t inc)
        : h(dc_coefficient), increment(inc) {
        for (int s : shapes) {
            waves.push_back(shape_points(s));
            resonant.push_back(s >= 5);
        }
    }
    // The bent wave before the DC tracker.
    float value(float u) const {
        // The top 23 bits fit a float exactly and keep t below 1; a phase of 2^31 gives 0.5.
        const float t = static_cast<float>(phase >> 9) / 8388608.0f;
        const std::vector<point>& p = waves[wave];
        const bool res = resonant[wave];
        // The window points of a resonant shape stay put; depth changes its cosine rate instead.
        auto x = [&](size_t k) { return res ? p[k].a : p[k].a + u * p[k].c; };
        size_t k = 0;
        // A segment without width can never contain t, so it is skipped and the division below
        // gets no zero width. Shape 1 at depth 0 has positions 0, 0, 0.5, 0.5, 1, 1: t = 0.7
        // passes segments 0 to 2 and stops at 3.
        while (k + 2 < p.size() && !(t >= x(k) && t < x(k + 1))) {
            ++k;
        }
        const double frac = (t - x(k)) / (x(k + 1) - x(k));
        if (!res) {
            const double e = p[k].b + (p[k + 1].b - p[k].b) * frac;
            return static_cast<float>(0.5 * std::cos(2.0 * std::numbers::pi * e));
        }
        const double m = p[k].c + (p[k + 1].c - p[k].c) * frac;
        // Depth 0.5 reads 6 cycles per period. A fractional count makes no jump at the wrap,
        // because every window ends at 0, where the value is 0.5, and each period also starts at
        // 0.5.
        const double cycles = (10.0 * u + 1.0) * t;
        return static_cast<float>(0.5 - 0.5 * m +
                                  m * 0.5 * std::cos(2.0 * std::numbers::pi * cycles));
    }
    // The output uses the DC level from before this sample, so the first one is the raw wave. The
    // level then moves by the fraction h towards the raw value.
    float next(float u) {
        const float v = value(u);
        const float out = v - dc;
        dc = dc - h * (dc - v);
        const uint32_t before = phase;
        phase += increment;
        // The 32-bit phase wraps by overflow, so a smaller value marks a new period and the turn
        // passes on. With a single wave the index stays 0.
        if (phase < before) {
            wave = (wave + 1) % waves.size();
        }
        return out;
    }
};

// --- rig ---

struct osc_rig {
    // Declared first because the initialisers of osc and out already use it.
    module_engine engine{64, kRate};
    Osc* osc;
    sample_sink* out;

    osc_rig(int wave1, int wave2, const std::string& depth_volts)
        : osc(engine.add<Osc>()), out(engine.sink_of(osc, Osc::kAudioOutPlug)) {
        module_engine::set_value(osc, Osc::kWave1Plug, std::to_string(wave1));
        module_engine::set_value(osc, Osc::kWave2Plug, std::to_string(wave2));
        module_engine::set_value(osc, Osc::kModulationDepthPlug, depth_volts);
    }
    // Pins that must count from sample 0 have to be set or wired before this call. The samples are
    // returned by value, so a temporary rig may be used.
    std::vector<float> render(int samples) {
        module_engine::apply_defaults(osc);
        engine.start();
        engine.run(samples);
        return out->span(0, static_cast<size_t>(samples));
    }
};

// u is the depth pin's voltage over 10. The model is a copy and starts from the state the caller
// gives it; the first mismatch ends the comparison.
void expect_matches_model(const std::vector<float>& out, pd_model model, float u) {
    for (size_t n = 0; n < out.size(); ++n) {
        ASSERT_NEAR(out[n], model.next(u), kTableTolerance) << n;
    }
}

TEST(PhaseDistOscPins, DescribesItsSixPinsInOrder) {
    const pin_test::pin_row expected[] = {
        {"Pitch", DR_IN, DT_AUDIO, "5", "100, 0, 10, 0", 0x1, "1 Volt per Octave, 5V = Middle A"},
        {"Modulation Depth", DR_IN, DT_AUDIO, "5", "", 0x1,
         "Controls Waveshape distortion. 0 to 10 Volts = 0 to 100%"},
        {"Audio Out", DR_OUT, DT_AUDIO, "0", "", 0, ""},
        {"Wave1", DR_IN, DT_ENUM, "0", "Saw,Square,Pulse,Dbl Sine,Saw-Pulse,Reso1,Reso2,Reso3", 0x1,
         "Selects different wave shapes"},
        {"Wave2", DR_IN, DT_ENUM, "0",
         "None=-1,Saw,Square,Pulse,Dbl Sine,Saw-Pulse,Reso1,Reso2,Reso3", 0x1,
         "Selects different wave shapes"},
        {"Freq Scale", DR_PARAMETER, DT_ENUM, "0", "1 Volt/Octave, 1 Volt/kHz ", 0,
         "Switches between 1 Volt per Octave or 1 Volt per kHz response."},
    };
    Osc osc;
    std::vector<InterfaceObject> pins;
    osc.describe_plugs(pins);
    pin_test::expect_pins(pins, expected);
    EXPECT_EQ(osc.unit_class_name(), "ug_oscillator_pd");
    EXPECT_NE(dynamic_cast<Osc*>(osc.create_instance().get()), nullptr);
}

TEST(PhaseDistOsc, TheCosineTableHasTheFundamentalAlone) {
    const Uwavetable& table = Osc::cosine_table();
    ASSERT_EQ(table.size(), kWavetableSize);
    EXPECT_FLOAT_EQ(table.GetValue(0), 0.5f);
    EXPECT_NEAR(table.GetValue(128), 0.0f, 1e-7);
    EXPECT_FLOAT_EQ(table.GetValue(256), -0.5f);
    EXPECT_FLOAT_EQ(table.GetValue(512), 0.5f);  // guard point
    // Two semitones below half the sample rate.
    EXPECT_EQ(Osc::increment_limit(), static_cast<uint32_t>(2147483648.0 * std::exp2(-1.0 / 6.0)));
}

TEST(PhaseDistOsc, DepthZeroPlaysAPlainCosineForTheBentShapes) {
    // Shape 3 is left out because it plays two cycles even at depth 0, and 5 to 7 because their
    // window still applies.
    for (const int shape : {0, 1, 2, 4}) {
        SCOPED_TRACE(shape);
        osc_rig rig(shape, -1, "0");
        const std::vector<float> out = rig.render(3000);
        // These shapes sound alike at depth 0, so the point count is what tells them apart here.
        EXPECT_EQ(rig.osc->breakpoint_count(), static_cast<int>(shape_points(shape).size()));
        expect_matches_model(out, pd_model({0}, rig.osc->dc_coefficient(), rig.osc->increment()),
                             0.0f);
        EXPECT_NEAR(frequency_by_zero_crossings(out, 0, out.size(), kRate), 440.0, 0.05);
    }
}

TEST(PhaseDistOsc, DoubleSinePlaysTwoCyclesPerPeriodAtDepthZero) {
    osc_rig rig(3, -1, "0");
    const std::vector<float> out = rig.render(3000);
    EXPECT_NEAR(frequency_by_zero_crossings(out, 0, out.size(), kRate), 880.0, 0.1);
    expect_matches_model(out, pd_model({3}, rig.osc->dc_coefficient(), rig.osc->increment()), 0.0f);
}

class PhaseDistShape : public ::testing::TestWithParam<int> {};

TEST_P(PhaseDistShape, FollowsTheBentPhaseAtHalfDepth) {
    const int shape = GetParam();
    osc_rig rig(shape, -1, "5");
    const std::vector<float> out = rig.render(4000);
    expect_matches_model(out, pd_model({shape}, rig.osc->dc_coefficient(), rig.osc->increment()),
                         0.5f);
}

// The upper bound is excluded: shapes 0 to 7 run.
INSTANTIATE_TEST_SUITE_P(EveryShape, PhaseDistShape, ::testing::Range(0, 8));

TEST(PhaseDistOsc, TwoWavesTakeTurnsCycleByCycleStartingWithWave1) {
    osc_rig rig(0, 6, "3");  // Saw, then Reso2
    const std::vector<float> out = rig.render(4000);
    // Three points from each of the two shapes.
    EXPECT_EQ(rig.osc->breakpoint_count(), 6);
    expect_matches_model(out, pd_model({0, 6}, rig.osc->dc_coefficient(), rig.osc->increment()),
                         0.3f);
}

TEST(PhaseDistOsc, ANewWaveRestartsAtWave1WithoutTouchingThePhase) {
    // Saw and Reso1 take turns; at sample 640 "Wave1" becomes Square: from there on Square and
    // Reso1 take turns, starting with Square, from the phase and DC level reached.
    osc_rig rig(0, 5, "5");
    module_engine::apply_defaults(rig.osc);
    rig.engine.start();
    // Ten whole engine blocks, so the new value arrives on a block edge. They hold about 6.39
    // periods of 440 Hz, so a phase restart would show.
    rig.engine.run(640);
    module_engine::set_value(rig.osc, Osc::kWave1Plug, "1");
    rig.engine.run(3000 - 640);
    const std::vector<float> out = rig.out->span(0, 3000);

    pd_model model({0, 5}, rig.osc->dc_coefficient(), rig.osc->increment());
    for (size_t n = 0; n < 640; ++n) {
        ASSERT_NEAR(out[n], model.next(0.5f), kTableTolerance) << n;
    }
    // Only the wave list and the turn are replaced; the model's phase and DC level carry on.
    model.waves[0] = shape_points(1);
    model.resonant[0] = false;
    model.wave = 0;
    for (size_t n = 640; n < out.size(); ++n) {
        ASSERT_NEAR(out[n], model.next(0.5f), kTableTolerance) << n;
    }
    // Six points of Square and two of Reso1.
    EXPECT_EQ(rig.osc->breakpoint_count(), 8);
}

TEST(PhaseDistOsc, AWaveValueOutsideTheListsAddsNoPoints) {
    // A wired choice can carry any number: alone it plays silence; beside a listed wave, that
    // wave plays every cycle.
    osc_rig none(20, -1, "5");
    const std::vector<float> silent = none.render(1000);
    EXPECT_EQ(none.osc->breakpoint_count(), 0);
    EXPECT_EQ(silent, std::vector<float>(1000, 0.0f));

    osc_rig second_only(20, 2, "5");
    const std::vector<float> out = second_only.render(3000);
    EXPECT_EQ(second_only.osc->breakpoint_count(), 4);
    expect_matches_model(
        out, pd_model({2}, second_only.osc->dc_coefficient(), second_only.osc->increment()), 0.5f);
}

TEST(PhaseDistOsc, DepthIsHeldWithinZeroTo9Point7Volts) {
    // Any depth from 9.7 V up plays the same wave.
    const std::vector<float> at_limit = osc_rig(1, -1, "9.8").render(2000);
    const std::vector<float> above = osc_rig(1, -1, "10").render(2000);
    EXPECT_EQ(at_limit, above);
    const std::vector<float> at_zero = osc_rig(1, -1, "0").render(2000);
    const std::vector<float> below = osc_rig(1, -1, "-3").render(2000);
    EXPECT_EQ(at_zero, below);
    // Shows that depth matters for this shape, without which the two equalities would prove
    // nothing.
    EXPECT_NE(at_zero, at_limit);
}

TEST(PhaseDistOsc, APitchAboveTheLimitIsSilentAndTheWaveResumesWhereItStopped) {
    const std::vector<float> reference = osc_rig(0, -1, "5").render(3000);

    osc_rig rig(0, -1, "5");
    auto* pitch = rig.engine.add<scripted_source>();
    pitch->hold(0, 0.5f);
    pitch->hold(1000, 1.06f);  // about 20.7 kHz
    pitch->hold(2000, 0.5f);
    module_engine::wire(pitch, 0, rig.osc, Osc::kPitchPlug);
    const std::vector<float> out = rig.render(4000);
    for (int n = 0; n < 1000; ++n) {
        ASSERT_EQ(out[static_cast<size_t>(n)], reference[static_cast<size_t>(n)]) << n;
    }
    for (int n = 1000; n < 2000; ++n) {
        ASSERT_EQ(out[static_cast<size_t>(n)], 0.0f) << n;
    }
    for (int n = 2000; n < 4000; ++n) {
        // Exact equality with the reference 1000 samples earlier means that both the phase and the
        // DC level stood still during the silence.
        ASSERT_EQ(out[static_cast<size_t>(n)], reference[static_cast<size_t>(n - 1000)]) << n;
    }
    EXPECT_FALSE(rig.osc->silent());
}

TEST(PhaseDistOsc, AStreamingPitchPlaysAsTheSameStaticPitch) {
    const std::vector<float> fixed = osc_rig(2, 5, "4").render(3000);
    osc_rig rig(2, 5, "4");
    module_engine::wire(rig.engine.streaming([](sample_time) { return 0.5f; }), 0, rig.osc,
                        Osc::kPitchPlug);
    EXPECT_EQ(rig.render(3000), fixed);
}

TEST(PhaseDistOsc, AStreamingPitchAboveTheLimitIsSilentFromTheNextSample) {
    osc_rig rig(0, -1, "5");
    module_engine::wire(rig.engine.streaming([](sample_time t) { return t < 500 ? 0.5f : 1.06f; }),
                        0, rig.osc, Osc::kPitchPlug);
    const std::vector<float> out = rig.render(2000);
    EXPECT_NE(out[499], 0.0f);
    // The pitch first exceeds the limit at sample 500; silence is required from one sample later.
    for (size_t n = 501; n < out.size(); ++n) {
        ASSERT_EQ(out[n], 0.0f) << n;
    }
    EXPECT_TRUE(rig.osc->silent());
}

TEST(PhaseDistOsc, OneVoltPerKilohertzScale) {
    osc_rig rig(0, -1, "0");
    module_engine::set_value(rig.osc, Osc::kFreqScalePlug, "1");
    module_engine::set_value(rig.osc, Osc::kPitchPlug, "1");  // 1 V: 1 kHz
    const std::vector<float> out = rig.render(8820);
    // 1 V is 0.1 in single precision: 1000.00001 Hz.
    const double hz = static_cast<double>(0.1f) * 10000.0;
    // Rounded to the nearest step. The single-precision 0.1 matters: it gives 97391550, while
    // exactly 1000 Hz would give 97391549.
    EXPECT_EQ(rig.osc->increment(), static_cast<uint32_t>(hz * 4294967296.0 / kRate + 0.5));
    EXPECT_NEAR(frequency_by_zero_crossings(out, 0, out.size(), kRate), 1000.0, 0.05);
}

TEST(PhaseDistOsc, TheDcOfABentShapeIsTakenOff) {
    // Reso1 at depth 0 is 0.5 - 0.5 m + m x read with the window m = 1 - t: a mean of 0.25 +
    // 0.5 x the mean of (1 - t) cos 2 pi t, well above 0.
    osc_rig rig(5, -1, "0");
    const int samples = static_cast<int>(kRate) * 2;
    const std::vector<float> out = rig.render(samples);
    EXPECT_EQ(rig.osc->dc_coefficient(),
              2.0f * std::sin(7.0f * 3.14159265f / static_cast<float>(kRate)));
    pd_model model({5}, rig.osc->dc_coefficient(), rig.osc->increment());
    double raw_mean = 0.0;
    for (int n = 0; n < 10000; ++n) {
        // Reads the raw value first, since next() moves the phase on. The cosine term averages out
        // over a period, which leaves about 0.25.
        raw_mean += model.value(0.0f);
        model.next(0.0f);
    }
    raw_mean /= 10000;
    EXPECT_GT(raw_mean, 0.2);
    // At the start the output is the raw wave; two seconds (88 time constants) later its
    // mean over whole cycles is gone.
    EXPECT_NEAR(out[0], 0.5f, kTableTolerance);
    // The cast turns 5011.36 into 5011 samples, so the span misses whole cycles by a fraction of a
    // sample, which the tolerance absorbs.
    const size_t cycle_samples = static_cast<size_t>(kRate / 440.0 * 50.0);  // 50 cycles
    double late_mean = 0.0;
    for (size_t n = out.size() - cycle_samples; n < out.size(); ++n) {
        late_mean += out[n];
    }
    late_mean /= static_cast<double>(cycle_samples);
    EXPECT_NEAR(late_mean, 0.0, 2e-3);
}

}  // namespace
