// "Pan", "X-Mix" and "VCA" on a running engine: their shared curve tables, the gains at the
// example values of each response and fade law (with static and with streaming controls), the
// zero short-circuit, sleeping one engine block after everything went static, and waking at the
// exact sample of a change; plus their pin tables and polyphony rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "engine/lookup_table.h"
#include "modules/scripted_source.h"
#include "modules/signal/math/level_curve_tables.h"
#include "modules/signal/math/ug_cross_fade.h"
#include "modules/signal/math/ug_pan.h"
#include "modules/signal/math/ug_vca.h"
#include "tests/engine/pin_table.h"

namespace {

using module_test::module_engine;
using module_test::sample_sink;
using module_test::scripted_source;

// The unit of time for the sleep tests: a static change needs one block of output first, and the
// change may fall inside a block, so they mostly run two blocks and one sample before expecting
// sleep.
constexpr int kBlock = 64;

// A signal that streams: 3 V peak at 441 Hz.
float signal_at(sample_time t) {
    // A pure function of t, so a test can recompute the expected sample anywhere. One period is
    // 100 samples: t = 25 gives the peak 0.3, t = 0 gives exactly 0.
    return 0.3f *
           static_cast<float>(std::sin(2.0 * std::numbers::pi * static_cast<double>(t) / 100.0));
}

// A control: static from the start, or streaming the same constant value.
scripted_source* control(module_engine& e, float volts, bool streaming) {
    // Both branches must deliver the same level, or the static and streaming runs of one case
    // could not share an expected gain. The constant source takes volts, while a streamed wave is
    // on the engine's scale, hence the factor 0.1 below: 5 V streams as 0.5f.
    if (!streaming) {
        return e.constant(volts);
    }
    const float value = volts * 0.1f;
    return e.streaming([value](sample_time) { return value; });
}

// --- pins ---

void expect_pins(ug_base& unit, const std::vector<pin_test::pin_row>& expected) {
    std::vector<InterfaceObject> pins;
    unit.describe_plugs(pins);
    pin_test::expect_pins(pins, expected);
}

// Shared by Pan and X-Mix. The position in the list is the value of the parameter: "0" is equal
// intensity and the default "1" is equal power, so reordering the names would change what a stored
// number selects.
constexpr const char* kLaws = "Equal Intensity (0dB), Equal Power(+3dB), Sqr Root";

// The row order is the plug numbering, which the wiring and the polyphony rule depend on: Volume
// is plug 4 because the two outputs come before it. Defaults are written in volts.
TEST(LevelPins, PanDescribesItsSixPins) {
    ug_pan pan;
    expect_pins(
        pan,
        {
            {"Input", DR_IN, DT_AUDIO, "0", "", 0x200, "Audio signal input"},
            {"Pan", DR_IN, DT_AUDIO, "0", "5,-5,5,-5", 0x1, "-5V = Left, +5V = Right"},
            {"Left Out", DR_OUT, DT_AUDIO, "5", "", 0, ""},
            {"Right Out", DR_OUT, DT_AUDIO, "5", "", 0, ""},
            {"Volume", DR_IN, DT_AUDIO, "8", "", 0x1,
             "Controls the Volume of the input signal. 10 V = original volume, 0 V = silence"},
            {"Fade Law", DR_PARAMETER, DT_ENUM, "1", kLaws, 0, "Chooses different cross fade laws"},
        });
    EXPECT_EQ(pan.unit_class_name(), "ug_pan");
}

// Plug 4 is "Fade Law" here, where Pan has its "Volume"; the polyphony test at the end relies on
// that difference.
TEST(LevelPins, CrossFadeDescribesItsFivePins) {
    ug_cross_fade mix;
    expect_pins(mix, {
                         {"Input A", DR_IN, DT_AUDIO, "0", "", 0x200, ""},
                         {"Input B", DR_IN, DT_AUDIO, "0", "", 0x200, ""},
                         {"Mix", DR_IN, DT_AUDIO, "0", "5,-5,5,-5", 0x1,
                          "Varies the mix from +5V - Input A, to -5V - Input B"},
                         {"Signal Out", DR_OUT, DT_AUDIO, "5", "", 0, ""},
                         {"Fade Law", DR_PARAMETER, DT_ENUM, "1", kLaws, 0,
                          "Chooses different cross fade laws"},
                     });
}

// With these defaults, 8 V on curve 1 (exponential), the gain is about 0.525, which is the first
// case of the gain test. The unit has four plugs, so number 4 does not exist.
TEST(LevelPins, VcaDescribesItsFourPins) {
    ug_vca vca;
    expect_pins(
        vca,
        {
            {"Signal", DR_IN, DT_AUDIO, "0", "", 0x200,
             "The 2 inputs are Multiplied (Ring Modulated). Then 'normalised' eg 5V multiplied by "
             "2 V "
             "= 1V, (5 * 2 ) / 10 "},
            {"Volume", DR_IN, DT_AUDIO, "8", "", 0x1, ""},
            {"Output", DR_OUT, DT_AUDIO, "0", "", 0, ""},
            {"Response Curve", DR_PARAMETER, DT_ENUM, "1", "Decibel,Exponential,Linear", 0,
             "In db mode: 10V to 2V gives 0 to -40db, 2V to 0v gives -40db to -70db (silence)"},
        });
}

// --- curve tables ---

TEST(LevelCurves, TheFourTablesAreSharedByNameAndFollowTheirLaws) {
    module_engine e;
    auto* pan = e.add<ug_pan>();
    auto* vca = e.add<ug_vca>();
    module_engine::apply_defaults(pan);
    module_engine::apply_defaults(vca);
    // The tables are looked up after the start, once both units have had the chance to create and
    // fill them. The lookups must use the units' own names and key, or the size check at the end
    // would count extra entries.
    e.start();
    LookupTableRegistry& tables = e.registry();
    const ULookup* equal_power = tables.get_lookup_table(kEqualPowerCurveName, kNoRateKey);
    const ULookup* sin_power = tables.get_lookup_table(kSinEqualPowerCurveName, kNoRateKey);
    const ULookup* db = tables.get_lookup_table(kDbCurveName, kNoRateKey);
    const ULookup* trunc_exp = tables.get_lookup_table(kTruncExpCurveName, kNoRateKey);
    for (const ULookup* table : {equal_power, sin_power, db, trunc_exp}) {
        ASSERT_TRUE(table->is_filled());
        ASSERT_EQ(table->size(), kCurveTableSize);
    }
    // Entry 512 stands for 10 V, so entry 256 is the half-way point: the root of 0.5 in one table
    // and the sine of a quarter pi in the other. These two values agree, so the midpoint alone
    // cannot tell the two laws apart.
    EXPECT_FLOAT_EQ(equal_power->GetValue(256), std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(equal_power->GetValue(512), 1.0f);
    EXPECT_FLOAT_EQ(sin_power->GetValue(256), std::sin(3.1415927f / 4.0f));
    EXPECT_FLOAT_EQ(sin_power->GetValue(512), 1.0f);
    EXPECT_FLOAT_EQ(db->GetValue(512), 1.0f);
    EXPECT_FLOAT_EQ(db->GetValue(0), 1e-7f);  // -70 on the scale: a power ratio
    // 2 V sits on the knee of the curve, between two entries: "about 0.0001".
    EXPECT_NEAR(db->Interpolate(0.2f), 1e-4f, 2e-6f);
    // Above the knee the curve gains a factor of 10 for every 2 V: 8 V is one such step below 10
    // V, so 0.1. Below the knee it is steeper, falling from 1e-4 at 2 V to 1e-7 at 0 V.
    EXPECT_NEAR(db->Interpolate(0.8f), 0.1f, 1e-5f);
    EXPECT_NEAR(trunc_exp->GetValue(0), 0.0f, 1e-8f);  // its constant is single precision
    EXPECT_FLOAT_EQ(trunc_exp->GetValue(512), 1.0f);
    for (int i = 0; i < kCurveTableSize; ++i) {
        const double x = i / 512.0;
        ASSERT_NEAR(equal_power->GetValue(i), std::sqrt(x), 1e-6) << i;
        // Dividing by 1 - exp(-3) scales the curve to run from exactly 0 at x = 0 to 1 at x = 1.
        // At x = 0.5 it gives 1 - 0.7769 / 0.9502, about 0.182.
        ASSERT_NEAR(trunc_exp->GetValue(i),
                    1.0 - (1.0 - std::exp(-3.0 * (1.0 - x))) / (1.0 - std::exp(-3.0)), 1e-6)
            << i;
    }
    // Four names, each filled once for both units.
    EXPECT_EQ(tables.size(), 4u);
}

// --- VCA ---

struct vca_case {
    // An enum value of ug_vca; it is sent to the "Response Curve" plug as decimal text.
    int curve;
    float volts;
    double gain;
    // Relative: between its entries a table reads within 0.1 % of its law, except across the
    // decibel curve's knee at 2 V.
    double tolerance = 1e-3;
};

TEST(VcaGains, AtTheExampleValuesWithStaticAndStreamingVolume) {
    const double k = 1.0 / (1.0 - std::exp(-3.0));
    // The law behind the truncated exponential table, with v = 1 for 10 V. It goes on past 1: for
    // 12 V the inner exponent turns positive and the gain is about 1.865.
    const auto exponential = [k](double v) { return 1.0 - (1.0 - std::exp(-3.0 * (1.0 - v))) * k; };
    // Decibel gains follow 10^((V - 10) / 2) from 2 V up, so 12 V amplifies by 10. Below 2 V they
    // follow 10^(1.5 V - 7), which gives 10^-5.5 at 1 V. The 2 V case has the wide tolerance
    // because interpolation cuts the corner of the knee.
    const vca_case cases[] = {
        {ug_vca::kExponential, 8.0f, 0.5253},  // the defaults
        {ug_vca::kExponential, 5.0f, exponential(0.5)},
        {ug_vca::kExponential, 12.0f, exponential(1.2)},
        {ug_vca::kDecibel, 2.0f, 1e-4, 0.02},
        {ug_vca::kDecibel, 8.0f, 0.1},
        {ug_vca::kDecibel, 10.0f, 1.0},
        {ug_vca::kDecibel, 12.0f, 10.0},
        {ug_vca::kDecibel, 1.0f, std::pow(10.0, -5.5)},
        {ug_vca::kLinear, 5.0f, 0.5},
        {ug_vca::kLinear, 12.0f, 1.2},
    };
    for (const vca_case& c : cases) {
        for (bool streaming : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "curve " << c.curve << " at " << c.volts
                                              << " V, streaming " << streaming);
            module_engine e;
            auto* vca = e.add<ug_vca>();
            module_engine::wire(e.streaming(signal_at), 0, vca, ug_vca::kSignalPlug);
            module_engine::wire(control(e, c.volts, streaming), 0, vca, ug_vca::kVolumePlug);
            module_engine::set_value(vca, ug_vca::kResponseCurvePlug, std::to_string(c.curve));
            sample_sink* out = e.sink_of(vca, ug_vca::kOutputPlug);
            e.start();
            e.run(4 * kBlock);
            // The comparison starts with the second block, which leaves the start-up block out of
            // this check.
            for (sample_time t = kBlock; t < 4 * kBlock; ++t) {
                // The tolerance is relative to the peak output, gain times 0.3. The added 1e-9
                // keeps the bound usable for tiny gains: at 10^-5.5 the relative part is itself
                // just about 1e-9.
                ASSERT_NEAR(out->at(t), c.gain * signal_at(t), c.tolerance * c.gain * 0.3 + 1e-9)
                    << t;
            }
            // The signal streams in each of these cases, so the output has to stay in the running
            // state even when the volume is static.
            EXPECT_EQ(out->states().back().state, ST_RUN);
        }
    }
}

TEST(VcaGains, NanVolumeCountsAsZeroVolts) {
    for (int curve : {ug_vca::kDecibel, ug_vca::kExponential, ug_vca::kLinear}) {
        SCOPED_TRACE(curve);
        module_engine e;
        auto* vca = e.add<ug_vca>();
        module_engine::wire(e.streaming(signal_at), 0, vca, ug_vca::kSignalPlug);
        // The NaN arrives on a streaming volume, so it reaches the per-sample path instead of
        // being judged once as a static value.
        module_engine::wire(e.streaming([](sample_time) { return std::nanf(""); }), 0, vca,
                            ug_vca::kVolumePlug);
        module_engine::set_value(vca, ug_vca::kResponseCurvePlug, std::to_string(curve));
        sample_sink* out = e.sink_of(vca, ug_vca::kOutputPlug);
        e.start();
        e.run(2 * kBlock);
        // At 0 V the decibel curve still lets 1e-7 through, while the other two reach zero.
        const double gain_at_zero = curve == ug_vca::kDecibel ? 1e-7 : 0.0;
        for (sample_time t = 0; t < 2 * kBlock; ++t) {
            // The bound of 3e-9 is a tenth of the decibel curve's peak output of 3e-8 here, so it
            // still tells a gain of 1e-7 from 0. A NaN in the output fails the comparison too.
            ASSERT_NEAR(out->at(t), gain_at_zero * signal_at(t), 1e-8 * 0.3) << t;
        }
    }
}

// A VCA whose signal and volume follow their scripts.
struct vca_rig {
    // Must stay the first member: the constructor's initialisers call e.add, and members are
    // initialised in the order they are declared.
    module_engine e;
    ug_vca* vca;
    scripted_source* signal;
    scripted_source* volume;
    sample_sink* out;

    // The curve is set explicitly and no pin defaults are applied, so a test has to script both
    // the signal and the volume from time 0.
    explicit vca_rig(int curve)
        : vca(e.add<ug_vca>()), signal(e.add<scripted_source>()), volume(e.add<scripted_source>()) {
        module_engine::wire(signal, 0, vca, ug_vca::kSignalPlug);
        module_engine::wire(volume, 0, vca, ug_vca::kVolumePlug);
        module_engine::set_value(vca, ug_vca::kResponseCurvePlug, std::to_string(curve));
        out = e.sink_of(vca, ug_vca::kOutputPlug);
    }
};

TEST(VcaSleep, AllStaticSleepsOneEngineBlockAfterTheChangeAndWakesAtTheNextOne) {
    vca_rig rig(ug_vca::kLinear);
    rig.signal->hold(0, 0.4f);
    rig.volume->hold(0, 0.5f);
    rig.volume->hold(1000, 0.25f);
    rig.e.start();
    rig.e.run(kBlock);
    EXPECT_FALSE(rig.vca->is_sleeping());
    rig.e.run(kBlock + 1);
    EXPECT_TRUE(rig.vca->is_sleeping());
    EXPECT_FLOAT_EQ(rig.out->at(100), 0.2f);
    // This brings the clock to 1000 with the change at sample 1000 still unprocessed, so the unit
    // must still be asleep.
    rig.e.run(1000 - 2 * kBlock - 1);  // to sample 1000
    EXPECT_TRUE(rig.vca->is_sleeping());
    rig.e.run(kBlock);
    EXPECT_FALSE(rig.vca->is_sleeping());
    // Sample 1000 lies 40 samples into its block, so the pair 999 and 1000 shows that the change
    // takes effect mid-block, from 0.4 x 0.5 to 0.4 x 0.25.
    EXPECT_FLOAT_EQ(rig.out->at(999), 0.2f);
    EXPECT_FLOAT_EQ(rig.out->at(1000), 0.1f);
    EXPECT_EQ(rig.out->states_after_start(), (std::vector<sample_sink::told>{{1000, ST_ONE_OFF}}));
    rig.e.run(2 * kBlock);
    // The wake-up restarts the count: two further blocks after the new value, the unit is asleep
    // again and its buffer holds 0.1.
    EXPECT_TRUE(rig.vca->is_sleeping());
    EXPECT_FLOAT_EQ(rig.out->at(1000 + 2 * kBlock), 0.1f);
}

struct short_circuit_case {
    const char* what;
    int curve;
    bool signal_streams;
    // Used for a static signal; a streaming one takes signal_at and ignores this value.
    float signal;
    bool volume_streams;
    float volume;
    // Also decides the expected last state: ST_ONE_OFF for a unit that sleeps, ST_RUN for one that
    // keeps streaming.
    bool sleeps;
};

// The zero that counts depends on the input and the curve. A static 0 V signal silences the output
// whatever the volume does. A static volume does so at 0 V or below on the decibel curve and at 0
// V on the linear one, where -1 V gives silence but keeps the unit running.
TEST(VcaSleep, AStaticZeroShortCircuitsEvenWhileTheOtherInputStreams) {
    const short_circuit_case cases[] = {
        {"signal 0 V, volume streaming", ug_vca::kExponential, false, 0.0f, true, 0.8f, true},
        {"decibel, volume -1 V", ug_vca::kDecibel, true, 0.0f, false, -0.1f, true},
        {"exponential, volume 0 V", ug_vca::kExponential, true, 0.0f, false, 0.0f, true},
        {"linear, volume 0 V", ug_vca::kLinear, true, 0.0f, false, 0.0f, true},
        // Linear below 0 V is no short-circuit: the output streams zeros.
        {"linear, volume -1 V", ug_vca::kLinear, true, 0.0f, false, -0.1f, false},
    };
    for (const short_circuit_case& c : cases) {
        SCOPED_TRACE(c.what);
        vca_rig rig(c.curve);
        if (c.signal_streams) {
            rig.signal->stream(0, signal_at);
        } else {
            rig.signal->hold(0, c.signal);
        }
        if (c.volume_streams) {
            const float v = c.volume;
            rig.volume->stream(0, [v](sample_time) { return v; });
        } else {
            rig.volume->hold(0, c.volume);
        }
        rig.e.start();
        rig.e.run(3 * kBlock);
        EXPECT_EQ(rig.vca->is_sleeping(), c.sleeps);
        EXPECT_EQ(rig.out->states().back().state, c.sleeps ? ST_ONE_OFF : ST_RUN);
        // Silence: at most the decibel curve's 0 V gain (1e-7) times the signal, held.
        const float held = rig.out->at(0);
        EXPECT_LE(std::fabs(held), 1e-7f * 0.3f);
        // Exact equality over three blocks covers both outcomes: a sleeping unit's buffer must not
        // drift, and the linear case that stays awake must compute the same silence each time.
        for (sample_time t = 0; t < 3 * kBlock; ++t) {
            ASSERT_EQ(rig.out->at(t), held) << t;
        }
    }
}

TEST(VcaSleep, ADecibelShortCircuitWithAStreamingSignalHoldsATinyValue) {
    // 0 V on the decibel curve is -70 on its scale, a gain of 1e-7: the static routine writes
    // that times the signal sample at the start of each call for one more engine block, then
    // sleeps with its last block holding one value.
    vca_rig rig(ug_vca::kDecibel);
    rig.signal->stream(0, signal_at);
    rig.volume->hold(0, 0.5f);
    // 130 is two samples into the block from 128 to 191, so the static routine is called for 130
    // to 191 and again from 192. That split is why two different held values are expected below.
    rig.volume->hold(130, 0.0f);
    rig.e.start();
    rig.e.run(130 + 2 * kBlock + 1);
    EXPECT_TRUE(rig.vca->is_sleeping());
    EXPECT_FLOAT_EQ(rig.out->at(129), std::pow(10.0f, -2.5f) * signal_at(129));
    // The signal is about 0.285 at sample 130, so the held value is near 2.9e-8. The tolerance of
    // 1e-12 is tight enough to tell this from plain zero.
    EXPECT_NEAR(rig.out->at(130), 1e-7 * signal_at(130), 1e-12);
    for (sample_time t = 130; t < 192; ++t) {
        ASSERT_EQ(rig.out->at(t), rig.out->at(130)) << t;
    }
    // The second call samples the signal afresh: at 192 it is about -0.145, which gives roughly
    // -1.4e-8 in place of the first call's value.
    for (sample_time t = 192; t < 256; ++t) {
        ASSERT_EQ(rig.out->at(t), rig.out->at(192)) << t;
    }
    for (sample_time t = 256; t < 130 + 2 * kBlock; ++t) {
        ASSERT_EQ(rig.out->at(t), rig.out->at(192)) << t;  // asleep: the buffer holds
    }
    EXPECT_LE(std::fabs(rig.out->at(192)), 0.3e-7f);
}

TEST(VcaResponse, ChangingTheResponseWhileStaticChangesTheGainAndIsAnnounced) {
    module_engine e;
    auto* vca = e.add<ug_vca>();
    module_engine::wire(e.constant(4.0f), 0, vca, ug_vca::kSignalPlug);
    module_engine::wire(e.constant(5.0f), 0, vca, ug_vca::kVolumePlug);
    module_engine::set_value(vca, ug_vca::kResponseCurvePlug, "2");  // linear
    sample_sink* out = e.sink_of(vca, ug_vca::kOutputPlug);
    e.start();
    e.run(4 * kBlock);
    EXPECT_TRUE(vca->is_sleeping());
    EXPECT_FLOAT_EQ(out->at(4 * kBlock - 1), 0.2f);
    // No input changes here, so the parameter itself has to wake the sleeping unit and make it
    // recompute. The gain goes from 0.5 on the linear curve to 10^-2.5, about 0.0032.
    module_engine::set_value(vca, ug_vca::kResponseCurvePlug, "0");  // decibel
    e.run(4 * kBlock);
    EXPECT_NEAR(out->at(8 * kBlock - 1), 0.4f * std::pow(10.0f, -2.5f), 1e-7f);
    // Stops the test before back() is called on an empty vector, which would be undefined
    // behaviour.
    ASSERT_FALSE(out->states_after_start().empty());
    EXPECT_EQ(out->states_after_start().back().state, ST_ONE_OFF);
    EXPECT_TRUE(vca->is_sleeping());
}

// --- Pan ---

struct pan_case {
    // An enum value of ug_pan. The two gains below apply at a volume of 10 V, where the volume
    // stage has a gain of 1.
    int law;
    float pan_volts;
    double left;
    double right;
};

// With x = (pan + 5) / 10 for the right side and 1 - x for the left, the laws are x itself, sin(x
// pi / 2) and the root of x. At -2.5 V, x is 0.25: equal intensity gives 0.75 and 0.25, equal
// power sin(0.375 pi) and sin(0.125 pi). Equal power and square root agree at the centre and at
// the ends, so the cases at 2.5 V either side are what separates them.
TEST(PanGains, AtTheEndsAndTheCentreOfEveryLaw) {
    const double r = std::sqrt(0.5);
    const pan_case cases[] = {
        {ug_pan::kEqualIntensity, 0.0f, 0.5, 0.5},
        {ug_pan::kEqualPower, 0.0f, std::sin(std::numbers::pi / 4), std::sin(std::numbers::pi / 4)},
        {ug_pan::kSquareRoot, 0.0f, r, r},
        {ug_pan::kEqualIntensity, -5.0f, 1.0, 0.0},
        {ug_pan::kEqualPower, -5.0f, 1.0, 0.0},
        {ug_pan::kSquareRoot, -5.0f, 1.0, 0.0},
        {ug_pan::kEqualIntensity, 5.0f, 0.0, 1.0},
        {ug_pan::kEqualPower, 5.0f, 0.0, 1.0},
        {ug_pan::kSquareRoot, 5.0f, 0.0, 1.0},
        {ug_pan::kEqualPower, 7.5f, 0.0, 1.0},  // beyond +-5 V as at +-5 V
        {ug_pan::kEqualIntensity, -8.0f, 1.0, 0.0},
        {ug_pan::kEqualIntensity, -2.5f, 0.75, 0.25},
        {ug_pan::kEqualPower, -2.5f, std::sin(0.375 * std::numbers::pi),
         std::sin(0.125 * std::numbers::pi)},
        {ug_pan::kSquareRoot, 2.5f, std::sqrt(0.25), std::sqrt(0.75)},
    };
    for (const pan_case& c : cases) {
        for (bool streaming : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "law " << c.law << " at " << c.pan_volts
                                              << " V, streaming " << streaming);
            module_engine e;
            auto* pan = e.add<ug_pan>();
            module_engine::wire(e.streaming(signal_at), 0, pan, ug_pan::kInputPlug);
            module_engine::wire(control(e, c.pan_volts, streaming), 0, pan, ug_pan::kPanPlug);
            // 10 V makes the volume gain 1. The pin's default of 8 V would scale both sides by
            // 0.1.
            module_engine::wire(e.constant(10.0f), 0, pan, ug_pan::kVolumePlug);
            module_engine::set_value(pan, ug_pan::kFadeLawPlug, std::to_string(c.law));
            sample_sink* left = e.sink_of(pan, ug_pan::kLeftOutPlug);
            sample_sink* right = e.sink_of(pan, ug_pan::kRightOutPlug);
            e.start();
            e.run(4 * kBlock);
            for (sample_time t = kBlock; t < 4 * kBlock; ++t) {
                ASSERT_NEAR(left->at(t), c.left * signal_at(t), 2e-6) << t;
                ASSERT_NEAR(right->at(t), c.right * signal_at(t), 2e-6) << t;
            }
        }
    }
}

// The centre position under equal intensity contributes a known factor of 0.5, so what remains of
// the output is the volume gain. At 8 V that makes 0.5 x 0.1 = 0.05 times the signal.
TEST(PanGains, VolumeFollowsTheDecibelCurve) {
    struct volume_case {
        float volts;
        double gain;
        double tolerance;  // relative; 2 V sits on the knee of the "db Curve"
    };
    const volume_case cases[] = {
        {8.0f, 0.1, 1e-4}, {10.0f, 1.0, 1e-4}, {12.0f, 10.0, 1e-4}, {2.0f, 1e-4, 0.02}};
    for (const volume_case& c : cases) {
        for (bool streaming : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.volts << " V, streaming " << streaming);
            module_engine e;
            auto* pan = e.add<ug_pan>();
            module_engine::wire(e.streaming(signal_at), 0, pan, ug_pan::kInputPlug);
            module_engine::wire(e.constant(0.0f), 0, pan, ug_pan::kPanPlug);
            module_engine::wire(control(e, c.volts, streaming), 0, pan, ug_pan::kVolumePlug);
            module_engine::set_value(pan, ug_pan::kFadeLawPlug, "0");
            sample_sink* left = e.sink_of(pan, ug_pan::kLeftOutPlug);
            e.start();
            e.run(4 * kBlock);
            for (sample_time t = kBlock; t < 4 * kBlock; ++t) {
                // 0.15 is the signal's peak of 0.3 after the pan factor of 0.5, which makes the
                // tolerance relative to the peak output.
                ASSERT_NEAR(left->at(t), 0.5 * c.gain * signal_at(t), c.tolerance * c.gain * 0.15)
                    << t;
            }
        }
    }
}

struct pan_rig {
    // Declared before the pointers because their initialisers add units to this engine.
    module_engine e;
    ug_pan* pan;
    scripted_source* input;
    scripted_source* position;
    scripted_source* volume;
    sample_sink* left;
    sample_sink* right;

    pan_rig()
        : pan(e.add<ug_pan>()),
          input(e.add<scripted_source>()),
          position(e.add<scripted_source>()),
          volume(e.add<scripted_source>()) {
        module_engine::wire(input, 0, pan, ug_pan::kInputPlug);
        module_engine::wire(position, 0, pan, ug_pan::kPanPlug);
        module_engine::wire(volume, 0, pan, ug_pan::kVolumePlug);
        // No test script drives "Fade Law", so it gets its default here, equal power; the centre
        // gain in these tests is therefore sin(pi / 4) unless a test sets another law.
        module_engine::apply_defaults(pan);
        left = e.sink_of(pan, ug_pan::kLeftOutPlug);
        right = e.sink_of(pan, ug_pan::kRightOutPlug);
    }
};

// Unlike the VCA's decibel curve, which leaves 1e-7 at 0 V, Pan must give true zeros at a static 0
// V volume. Hence the exact comparison with 0.0f while the input goes on streaming.
TEST(PanSleep, AStaticZeroVolumeIsExactSilenceWhileTheInputStreams) {
    pan_rig rig;
    rig.input->stream(0, signal_at);
    rig.position->hold(0, 0.0f);
    rig.volume->hold(0, 1.0f);
    rig.volume->hold(200, 0.0f);
    rig.e.start();
    rig.e.run(200 + 2 * kBlock + 1);
    EXPECT_TRUE(rig.pan->is_sleeping());
    EXPECT_NEAR(rig.left->at(199), std::sin(std::numbers::pi / 4) * signal_at(199), 2e-6);
    for (sample_time t = 200; t < 200 + 2 * kBlock; ++t) {
        ASSERT_EQ(rig.left->at(t), 0.0f) << t;
        ASSERT_EQ(rig.right->at(t), 0.0f) << t;
    }
    // One change of volume reaches both outputs, so each has to announce it once, at the exact
    // sample 200.
    for (const sample_sink* sink : {rig.left, rig.right}) {
        EXPECT_EQ(sink->states_after_start(), (std::vector<sample_sink::told>{{200, ST_ONE_OFF}}));
    }
}

TEST(PanSleep, AStaticZeroInputSleepsWhileThePanStreams) {
    pan_rig rig;
    rig.input->hold(0, 0.0f);
    // A sawtooth from 0 to 0.099 that really moves, so sleeping cannot come from the control
    // merely looking constant.
    rig.position->stream(0, [](sample_time t) { return 0.001f * static_cast<float>(t % 100); });
    rig.volume->hold(0, 1.0f);
    rig.e.start();
    rig.e.run(2 * kBlock + 1);
    EXPECT_TRUE(rig.pan->is_sleeping());
    EXPECT_EQ(rig.left->states().back().state, ST_ONE_OFF);
    for (sample_time t = 0; t < 2 * kBlock; ++t) {
        ASSERT_EQ(rig.left->at(t), 0.0f) << t;
    }
}

TEST(PanSleep, StaticControlsAndInputSleepOneBlockAfterTheLastChange) {
    pan_rig rig;
    rig.input->hold(0, 0.4f);
    rig.position->hold(0, -0.5f);
    rig.volume->hold(0, 1.0f);
    // The jump from hard left to hard right moves the whole 0.4 from one output to the other,
    // which makes the exact sample of the change visible on both.
    rig.position->hold(300, 0.5f);
    rig.e.start();
    rig.e.run(300 + kBlock / 2);
    // 32 samples after the change is half of the block that must be written first, so the unit has
    // to be awake. The next 65 samples complete the count and reach a later block.
    EXPECT_FALSE(rig.pan->is_sleeping());
    EXPECT_FLOAT_EQ(rig.left->at(299), 0.4f);
    EXPECT_FLOAT_EQ(rig.right->at(299), 0.0f);
    EXPECT_FLOAT_EQ(rig.left->at(300), 0.0f);
    EXPECT_FLOAT_EQ(rig.right->at(300), 0.4f);
    rig.e.run(kBlock + 1);
    EXPECT_TRUE(rig.pan->is_sleeping());
    EXPECT_EQ(rig.right->states_after_start(), (std::vector<sample_sink::told>{{300, ST_ONE_OFF}}));
}

TEST(PanFadeLaw, ANewLawWithStaticInputsChangesTheOutputAndIsAnnounced) {
    pan_rig rig;
    rig.input->hold(0, 0.4f);
    rig.position->hold(0, 0.0f);
    rig.volume->hold(0, 1.0f);
    rig.e.start();
    rig.e.run(4 * kBlock);
    EXPECT_TRUE(rig.pan->is_sleeping());
    EXPECT_NEAR(rig.left->at(4 * kBlock - 1), 0.4 * std::sin(std::numbers::pi / 4), 1e-6);
    // The inputs stay as they are, so the new law has to wake the unit by itself. The centre gain
    // falls from about 0.707 to 0.5, and the output from 0.283 to 0.2.
    module_engine::set_value(rig.pan, ug_pan::kFadeLawPlug, "0");
    rig.e.run(4 * kBlock);
    EXPECT_FLOAT_EQ(rig.left->at(8 * kBlock - 1), 0.2f);
    EXPECT_EQ(rig.left->states_after_start().back().state, ST_ONE_OFF);
    EXPECT_TRUE(rig.pan->is_sleeping());
}

// --- X-Mix ---

struct mix_case {
    // X-Mix takes the same law numbers as Pan, so the cases use the enum of ug_pan.
    int law;
    float mix_volts;
    double gain_a;
    double gain_b;
};

TEST(CrossFadeGains, AtTheEndsAndTheCentreOfEveryLaw) {
    const double s = std::sin(std::numbers::pi / 4);
    const mix_case cases[] = {
        {ug_pan::kEqualPower, 5.0f, 1.0, 0.0},
        {ug_pan::kEqualPower, -5.0f, 0.0, 1.0},
        {ug_pan::kEqualPower, 0.0f, s, s},
        {ug_pan::kEqualIntensity, 0.0f, 0.5, 0.5},
        {ug_pan::kEqualIntensity, 5.0f, 1.0, 0.0},
        {ug_pan::kEqualIntensity, -5.0f, 0.0, 1.0},
        {ug_pan::kSquareRoot, 0.0f, std::sqrt(0.5), std::sqrt(0.5)},
        {ug_pan::kSquareRoot, 2.5f, std::sqrt(0.75), std::sqrt(0.25)},
    };
    // About 17 samples per period against 100 for input A, and a different level, so swapped
    // inputs or a leak at an end position cannot pass unnoticed.
    const auto input_b = [](sample_time t) {
        return 0.2f * static_cast<float>(std::cos(t * 0.37));
    };
    for (const mix_case& c : cases) {
        for (bool streaming : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "law " << c.law << " at " << c.mix_volts
                                              << " V, streaming " << streaming);
            module_engine e;
            auto* mix = e.add<ug_cross_fade>();
            module_engine::wire(e.streaming(signal_at), 0, mix, ug_cross_fade::kInputAPlug);
            module_engine::wire(e.streaming(input_b), 0, mix, ug_cross_fade::kInputBPlug);
            module_engine::wire(control(e, c.mix_volts, streaming), 0, mix,
                                ug_cross_fade::kMixPlug);
            module_engine::set_value(mix, ug_cross_fade::kFadeLawPlug, std::to_string(c.law));
            sample_sink* out = e.sink_of(mix, ug_cross_fade::kSignalOutPlug);
            e.start();
            e.run(4 * kBlock);
            for (sample_time t = kBlock; t < 4 * kBlock; ++t) {
                ASSERT_NEAR(out->at(t), c.gain_a * signal_at(t) + c.gain_b * input_b(t), 2e-6) << t;
            }
            // Both inputs stream, so the output keeps running even in the cases with a static mix.
            EXPECT_EQ(out->states().back().state, ST_RUN);
        }
    }
}

TEST(CrossFadeSleep, OneMixChangeOverStaticInputsIsAnnouncedOnceThenItSleeps) {
    module_engine e;
    auto* mix = e.add<ug_cross_fade>();
    auto* position = e.add<scripted_source>();
    // 5 V passes A alone (3 V) and -5 V passes B alone (-2 V), so the single mix change takes the
    // output from 0.3 to -0.2.
    position->hold(0, 0.5f);
    position->hold(500, -0.5f);
    module_engine::wire(e.constant(3.0f), 0, mix, ug_cross_fade::kInputAPlug);
    module_engine::wire(e.constant(-2.0f), 0, mix, ug_cross_fade::kInputBPlug);
    module_engine::wire(position, 0, mix, ug_cross_fade::kMixPlug);
    module_engine::apply_defaults(mix);
    sample_sink* out = e.sink_of(mix, ug_cross_fade::kSignalOutPlug);
    e.start();
    e.run(2 * kBlock + 1);
    EXPECT_TRUE(mix->is_sleeping());
    // Runs on to time 629, so that sample 628, the last one read below, exists.
    e.run(500 - (2 * kBlock + 1) + 2 * kBlock + 1);
    EXPECT_TRUE(mix->is_sleeping());
    EXPECT_FLOAT_EQ(out->at(499), 0.3f);
    EXPECT_FLOAT_EQ(out->at(500), -0.2f);
    EXPECT_FLOAT_EQ(out->at(500 + 2 * kBlock), -0.2f);
    EXPECT_EQ(out->states_after_start(), (std::vector<sample_sink::told>{{500, ST_ONE_OFF}}));
}

// --- polyphony ---

TEST(LevelPolyphony, SignalAndAControlMustBothComeFromTheNoteSource) {
    struct poly_case {
        // Plug numbers marked as reached from the note source in this case.
        std::vector<int> reached;
        bool pan;
        bool vca;
    };
    // Plug 0 is the signal in all three units. {0} and {1} each miss one half of the pair, and {1,
    // 4} has controls without a signal. {0, 4} separates the units: plug 4 is Pan's volume, while
    // the VCA has no such plug and is left with its signal alone.
    const poly_case cases[] = {
        {{0}, false, false},    {{0, 1}, true, true}, {{0, 4}, true, false},
        {{1, 4}, false, false}, {{1}, false, false},
    };
    for (const poly_case& c : cases) {
        // New units for each case, so marks from an earlier one cannot carry over. They are used
        // without an engine.
        ug_pan pan;
        ug_vca vca;
        ug_cross_fade mix;
        for (ug_base* unit : {static_cast<ug_base*>(&pan), static_cast<ug_base*>(&vca),
                              static_cast<ug_base*>(&mix)}) {
            std::vector<InterfaceObject> pins;
            unit->describe_plugs(pins);
            // Plugs are created in the order of the pin table, which makes the index in "reached"
            // the same as the pin's row.
            for (const InterfaceObject& pin : pins) {
                unit->add_plug(std::make_unique<UPlug>(unit, pin));
            }
            for (int index : c.reached) {
                // Skips plug 4 on the VCA, whose last plug is number 3.
                if (index < unit->plug_count()) {
                    unit->get_plug(index)->set_flag(UPF_REACHED, true);
                }
            }
        }
        EXPECT_EQ(pan.wants_polyphony(), c.pan);
        EXPECT_EQ(vca.wants_polyphony(), c.vca);
        // X-Mix takes the pan's rule on its own plugs 0, 1 and 4 (A, B and "Fade Law").
        EXPECT_EQ(mix.wants_polyphony(), c.pan);
    }
}

}  // namespace
