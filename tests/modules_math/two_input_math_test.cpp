// "Multiply", "Divide", "Subtract", "Level Adj"/"Ring Modulator" and "Quantiser" on a running
// engine: the result for every combination of static and streaming inputs, the routine each
// combination selects, the announced output state, the zero short-circuit of the products,
// and sleeping one engine block after the last change.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "math_test_rig.h"
#include "modules/signal/math/ug_math_div.h"
#include "modules/signal/math/ug_math_mult.h"
#include "modules/signal/math/ug_math_sub.h"
#include "modules/signal/math/ug_multiplier.h"
#include "modules/signal/math/ug_quantiser.h"

namespace {

using math_test::kBlock;
using math_test::routine;
using math_test::unit_rig;
using module_test::sample_sink;

// The plug numbers come from ug_math_base, so every unit tested here has to keep that layout. Rig
// input 0 is then "Input 1" and rig input 1 is "Input 2" throughout the tests.
template <class Unit>
unit_rig<Unit> make_rig() {
    return unit_rig<Unit>({ug_math_base::kInput1Plug, ug_math_base::kInput2Plug},
                          ug_math_base::kOutputPlug);
}

// The flags set the announced state of an input, not its values: a streaming input here still
// delivers the same constant, so one expected result fits all four combinations.
struct combination {
    const char* what;
    bool streams1;
    bool streams2;
};

// The order matters, because the routine test below picks entries by index.
constexpr combination kCombinations[] = {
    {"both static", false, false},
    {"input 1 streams", true, false},
    {"input 2 streams", false, true},
    {"both stream", true, true},
};

// Values are on the sample scale, where 1.0 is 10 V. A NaN or infinite expected value also selects
// a different comparison in expect_results.
struct value_case {
    float in1;
    float in2;
    float expected;
};

// Runs the unit over every combination of stream states and checks samples 0..3 blocks.
template <class Unit>
void expect_results(const std::vector<value_case>& cases, float tolerance) {
    for (const combination& c : kCombinations) {
        for (const value_case& v : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(v.in1) + " " +
                         std::to_string(v.in2));
            // A new rig per case keeps a held value, sleep state or installed routine from
            // carrying over into the next one.
            auto rig = make_rig<Unit>();
            rig.set(0, 0, v.in1, c.streams1);
            rig.set(1, 0, v.in2, c.streams2);
            rig.start();
            rig.run(3 * kBlock);
            for (sample_time t = 0; t < 3 * kBlock; t += 17) {
                // NaN differs even from itself, and the difference of two infinities is NaN, so
                // neither suits a tolerance check. Comparing infinities for equality also checks
                // their sign.
                if (std::isnan(v.expected)) {
                    ASSERT_TRUE(std::isnan(rig.out->at(t))) << t;
                } else if (std::isinf(v.expected)) {
                    ASSERT_EQ(rig.out->at(t), v.expected) << t;
                } else {
                    ASSERT_NEAR(rig.out->at(t), v.expected, tolerance) << t;
                }
            }
        }
    }
}

constexpr float kInf = std::numeric_limits<float>::infinity();

// The product of volts needs a factor of 10 on the sample scale: 0.8 x 0.8 x 10 = 6.4. The result
// is not clipped at 10 V.
TEST(TwoInputResults, MultiplyGivesTheProductOfVolts) {
    // 8 V x 8 V = 64 V; 5 V x -2 V = -10 V; 0.5 V x 3 V = 1.5 V.
    expect_results<ug_math_mult>({{0.8f, 0.8f, 6.4f}, {0.5f, -0.2f, -1.0f}, {0.05f, 0.3f, 0.15f}},
                                 1e-6f);
}

// The factor of 10 from "Multiply" is absent here: 0.5 x 0.2 stays 0.1.
TEST(TwoInputResults, LevelAdjNormalisesTheProductByTenVolts) {
    // 5 V x 2 V = 1 V; 10 V x -3 V = -3 V.
    expect_results<ug_multiplier>({{0.5f, 0.2f, 0.1f}, {1.0f, -0.3f, -0.3f}}, 1e-7f);
}

// The quotient of two samples is a number of volts, so it is scaled by 0.1: 0.8 / 0.8 = 1, which
// becomes 0.1. The zero tolerance of the second call is not used, since its expected values are
// all infinite or NaN.
TEST(TwoInputResults, DivideGivesTheQuotientOfVoltsAndIeeeResultsForZero) {
    // 8 V / 8 V = 1 V; 3 V / -2 V = -1.5 V; 1 V / 4 V = 0.25 V.
    expect_results<ug_math_div>({{0.8f, 0.8f, 0.1f}, {0.3f, -0.2f, -0.15f}, {0.1f, 0.4f, 0.025f}},
                                1e-7f);
    // No guard: signed infinities, and NaN for 0 / 0, in every routine.
    expect_results<ug_math_div>({{0.8f, 0.0f, kInf},
                                 {-0.8f, 0.0f, -kInf},
                                 {0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()}},
                                0.0f);
}

TEST(TwoInputResults, SubtractTakesInput2FromInput1) {
    expect_results<ug_math_sub>({{0.3f, 0.5f, -0.2f}, {0.0f, 0.25f, -0.25f}, {0.8f, 0.8f, 0.0f}},
                                1e-7f);
}

TEST(TwoInputResults, QuantiserRoundsToWholeStepsMidwayUp) {
    // Step 1 V: 1.4 V -> 1 V, 1.5 V -> 2 V, -0.5 V -> 0 V, -0.6 V -> -1 V; step 2.5 V: 6 V -> 5 V.
    expect_results<ug_quantiser>({{0.14f, 0.1f, 0.1f},
                                  {0.15f, 0.1f, 0.2f},
                                  {-0.05f, 0.1f, 0.0f},
                                  {-0.06f, 0.1f, -0.1f},
                                  {0.6f, 0.25f, 0.5f}},
                                 0.0f);
    // A step at or below 0 (or NaN) is 1e-9: the signal passes within a few steps (a static
    // step forms its reciprocal and the step count in single precision).
    expect_results<ug_quantiser>({{0.123456f, 0.0f, 0.123456f},
                                  {-0.3f, -0.1f, -0.3f},
                                  {0.7f, std::numeric_limits<float>::quiet_NaN(), 0.7f}},
                                 5e-8f);
}

// These direct calls need no engine, so a failure here points at the arithmetic and not at routine
// selection. A positive step such as 0.5 must come back unchanged.
TEST(TwoInputResults, QuantiserRuleOnItsOwn) {
    EXPECT_EQ(ug_quantiser::limit_step(0.0f), 1e-9f);
    EXPECT_EQ(ug_quantiser::limit_step(-1.0f), 1e-9f);
    EXPECT_EQ(ug_quantiser::limit_step(std::numeric_limits<float>::quiet_NaN()), 1e-9f);
    EXPECT_EQ(ug_quantiser::limit_step(0.5f), 0.5f);
    EXPECT_EQ(ug_quantiser::quantise(0.15f, 0.1f), 0.2f);
    EXPECT_EQ(ug_quantiser::quantise(0.14f, 0.1f), 0.1f);
    EXPECT_EQ(ug_quantiser::quantise(-0.05f, 0.1f), 0.0f);
    EXPECT_EQ(ug_quantiser::quantise(-0.06f, 0.1f), -0.1f);
}

// "Subtract" is used because it has no zero short-circuit that could replace the expected routine
// or state.
TEST(TwoInputRoutines, EachCombinationSelectsItsRoutineAndAnnouncesTheLargerState) {
    struct expectation {
        combination c;
        ug_base::process_routine routine;
        state_type announced;
    };
    // The routine names tell which input is held, so input 1 streaming goes with
    // process_input2_static.
    const expectation cases[] = {
        {kCombinations[0], routine(&ug_math_base::sub_process_fill), ST_ONE_OFF},
        {kCombinations[1], routine(&ug_math_base::process_input2_static), ST_RUN},
        {kCombinations[2], routine(&ug_math_base::process_input1_static), ST_RUN},
        {kCombinations[3], routine(&ug_math_base::process_both_streaming), ST_RUN},
    };
    for (const expectation& x : cases) {
        SCOPED_TRACE(x.c.what);
        auto rig = make_rig<ug_math_sub>();
        rig.set(0, 0, 0.3f, x.c.streams1);
        rig.set(1, 0, 0.1f, x.c.streams2);
        rig.start();
        // Ten samples are less than a block, so the sleep countdown has not yet replaced the fill
        // routine with the idle one.
        rig.run(10);
        EXPECT_EQ(rig.unit->current_process_routine(), x.routine);
        EXPECT_EQ(rig.last_state(), x.announced);
        // changes() leaves out the announcement made at sample 0, which last_state() does report.
        EXPECT_TRUE(rig.changes().empty());
    }
}

// After a static change the unit fills its buffer for one block, then idles, and is asleep a block
// later. The change at 100 has to restart that sequence.
TEST(TwoInputSleep, StaticInputsSleepOneEngineBlockAfterAChangeMidBlock) {
    auto rig = make_rig<ug_math_mult>();
    rig.set(0, 0, 0.8f);
    rig.set(1, 0, 0.8f);
    rig.set(1, 100, 0.5f);  // mid block: 8 V x 5 V = 40 V from sample 100
    rig.start();
    rig.run(100);
    EXPECT_NEAR(rig.out->at(99), 6.4f, 1e-6f);
    rig.run(92);  // to 192: the countdown from 100 has run out at the block end
    EXPECT_FALSE(rig.unit->is_sleeping());
    EXPECT_EQ(rig.unit->current_process_routine(), routine(&ug_base::process_idle));
    rig.run(kBlock);
    EXPECT_TRUE(rig.unit->is_sleeping());
    EXPECT_EQ(rig.changes(), (std::vector<sample_sink::told>{{100, ST_ONE_OFF}}));
    // This range runs past the point where the unit goes idle, so the buffer must already hold the
    // new product throughout: 0.8 x 0.5 x 10 = 4.
    for (sample_time t = 100; t < 256; ++t) {
        ASSERT_NEAR(rig.out->at(t), 4.0f, 1e-6f) << t;
    }
    EXPECT_NEAR(rig.unit->held_value(), 4.0f, 1e-6f);
}

// A finite signal times a static zero is constant, so the output is announced as one-off although
// the other input keeps streaming.
TEST(TwoInputSleep, AStaticZeroOnEitherInputOfAProductSleepsWhileTheOtherStreams) {
    struct zero_case {
        const char* what;
        size_t zero_input;
    };
    for (const zero_case& c : {zero_case{"input 2 at 0 V", 1}, zero_case{"input 1 at 0 V", 0}}) {
        SCOPED_TRACE(c.what);
        auto rig = make_rig<ug_math_mult>();
        const size_t other = 1 - c.zero_input;
        rig.in[other]->stream(0, math_test::ramp(0.1f, 0.001f));
        rig.set(c.zero_input, 0, 0.0f);
        rig.start();
        rig.run(3 * kBlock);
        EXPECT_TRUE(rig.unit->is_sleeping());
        EXPECT_EQ(rig.last_state(), ST_ONE_OFF);
        for (sample_time t = 0; t < 3 * kBlock; ++t) {
            ASSERT_EQ(rig.out->at(t), 0.0f) << t;
        }
    }
    // Negative zero counts as zero; the same for "Level Adj".
    auto rig = make_rig<ug_multiplier>();
    rig.in[0]->stream(0, math_test::ramp(0.1f, 0.001f));
    rig.set(1, 0, -0.0f);
    rig.start();
    rig.run(3 * kBlock);
    EXPECT_TRUE(rig.unit->is_sleeping());
    EXPECT_EQ(rig.last_state(), ST_ONE_OFF);
}

// A streaming zero may change at the next sample without a new announcement, so the unit has to
// keep running. A static NaN must reach the output and not be taken for zero.
TEST(TwoInputSleep, AStreamingInputAtZeroAndANanAreNoShortCircuit) {
    {
        auto rig = make_rig<ug_math_mult>();
        rig.set(0, 0, 0.5f, true);
        rig.set(1, 0, 0.0f, true);
        rig.start();
        rig.run(3 * kBlock);
        EXPECT_FALSE(rig.unit->is_sleeping());
        EXPECT_EQ(rig.last_state(), ST_RUN);
    }
    auto rig = make_rig<ug_math_mult>();
    rig.set(0, 0, 0.5f, true);
    rig.set(1, 0, std::numeric_limits<float>::quiet_NaN());
    rig.start();
    rig.run(3 * kBlock);
    EXPECT_FALSE(rig.unit->is_sleeping());
    EXPECT_EQ(rig.last_state(), ST_RUN);
    EXPECT_TRUE(std::isnan(rig.out->at(100)));
}

// With input 1 at zero the result is still the negated ramp, so sleeping would freeze a moving
// output.
TEST(TwoInputSleep, SubtractHasNoShortCircuit) {
    auto rig = make_rig<ug_math_sub>();
    rig.set(0, 0, 0.0f);
    rig.in[1]->stream(0, math_test::ramp(0.0f, 0.001f));
    rig.start();
    rig.run(3 * kBlock);
    EXPECT_FALSE(rig.unit->is_sleeping());
    EXPECT_EQ(rig.last_state(), ST_RUN);
    EXPECT_EQ(rig.unit->current_process_routine(), routine(&ug_math_base::process_input1_static));
    for (sample_time t = 0; t < 3 * kBlock; t += 7) {
        ASSERT_EQ(rig.out->at(t), -0.001f * static_cast<float>(t)) << t;
    }
}

TEST(TwoInputSleep, AShortCircuitEndsAtTheSampleTheZeroGoes) {
    auto rig = make_rig<ug_math_mult>();
    rig.in[0]->stream(0, math_test::ramp(0.0f, 0.001f));
    rig.set(1, 0, 0.0f);
    // By now the unit is asleep on the zero, so this change has to wake it and select a streaming
    // routine at that exact sample.
    rig.set(1, 300, 0.5f);
    rig.start();
    rig.run(5 * kBlock + 44);
    EXPECT_EQ(rig.changes(), (std::vector<sample_sink::told>{{300, ST_RUN}}));
    EXPECT_EQ(rig.out->at(299), 0.0f);
    for (sample_time t = 300; t < 5 * kBlock + 44; ++t) {
        // At sample 300 the ramp is 0.3, giving 0.3 x 0.5 x 10 = 1.5, with no delay or fade from
        // the zero before it.
        ASSERT_NEAR(rig.out->at(t), 0.001f * static_cast<float>(t) * 0.5f * 10.0f, 1e-5f) << t;
    }
}

// Input 2 streams, so the static routine is not the current one and is called by hand. The
// one-sample call forms the result and installs the fill but leaves the countdown alone; the fill
// then takes off its own sample count, here 10.
TEST(TwoInputSleep, AOneSampleStaticCallInstallsTheFillWithoutCounting) {
    auto rig = make_rig<ug_math_div>();
    rig.set(0, 0, 0.8f);
    rig.set(1, 0, 0.8f, true);
    rig.start();
    rig.run(kBlock);
    const int countdown = rig.unit->sleep_countdown();
    rig.unit->sub_process_static(5, 1);
    EXPECT_EQ(rig.unit->sleep_countdown(), countdown);
    EXPECT_EQ(rig.unit->current_process_routine(), routine(&ug_math_base::sub_process_fill));
    EXPECT_NEAR(rig.unit->held_value(), 0.1f, 1e-7f);
    rig.unit->sub_process_fill(6, 10);
    EXPECT_EQ(rig.unit->sleep_countdown(), countdown - 10);
}

// The flags build up from step to step, and the engine is never started. Input 1 alone is not
// enough even when marked polyphonic, while input 2 then needs just UPF_REACHED.
TEST(TwoInputPolyphony, OnlyBothInputsReachedFromTheNoteSourceMakeAProductPerVoice) {
    auto rig = make_rig<ug_multiplier>();
    EXPECT_FALSE(rig.unit->wants_polyphony());
    rig.unit->get_plug(0)->set_flag(UPF_REACHED | UPF_POLYPHONIC_INPUT, true);
    EXPECT_FALSE(rig.unit->wants_polyphony());
    rig.unit->get_plug(1)->set_flag(UPF_REACHED, true);
    EXPECT_TRUE(rig.unit->wants_polyphony());
}

}  // namespace
