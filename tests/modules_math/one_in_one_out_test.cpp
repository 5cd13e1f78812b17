// "Inverter", "Rectifier", "Ceil", "Floor", "Denormal Detector" and "Denormal Cleaner" on a
// running engine: their functions sample by sample, the output announcing the input's state
// unchanged, and a static input passing through for one engine block before the unit sleeps.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "math_test_rig.h"
#include "modules/signal/math/ug_denormal_detect.h"
#include "modules/signal/math/ug_denormal_stop.h"
#include "modules/signal/math/ug_inverter.h"
#include "modules/signal/math/ug_math_ceil.h"
#include "modules/signal/math/ug_math_floor.h"
#include "modules/signal/math/ug_rectifier.h"

namespace {

using math_test::kBlock;
using math_test::routine;
using math_test::unit_rig;
using module_test::sample_sink;

// The wiring uses the plug numbers of ug_generic_1_1, so a unit tested here must keep that base's
// plug layout. The source is then rig.in[0].
template <class Unit>
unit_rig<Unit> make_rig() {
    return unit_rig<Unit>({ug_generic_1_1::kInputPlug}, ug_generic_1_1::kOutputPlug);
}

// Both values are on the engine's scale, where 1.0f stands for 10 V, so 0.3f is 3 V.
struct io_case {
    float in;
    float out;
};

// Each input streamed for a block and also held, checked sample for sample (bit for bit).
template <class Unit>
void expect_function(const std::vector<io_case>& cases) {
    // A static input leaves the unit idle after 64 counted samples, so the 128 samples run here
    // also check that the held buffer keeps its value.
    for (bool streams : {true, false}) {
        for (const io_case& c : cases) {
            SCOPED_TRACE(std::to_string(c.in) + (streams ? " streaming" : " static"));
            auto rig = make_rig<Unit>();
            rig.set(0, 0, c.in, streams);
            rig.start();
            rig.run(2 * kBlock);
            for (sample_time t = 0; t < 2 * kBlock; ++t) {
                // Compared as bit patterns because float equality takes -0.0f for 0.0f and fails a
                // NaN against itself; cases below depend on both.
                ASSERT_EQ(std::bit_cast<uint32_t>(rig.out->at(t)), std::bit_cast<uint32_t>(c.out))
                    << t << ": " << rig.out->at(t) << " for " << c.out;
            }
        }
    }
}

float bits(uint32_t b) {
    return std::bit_cast<float>(b);
}

TEST(OneInOneOut, InverterNegatesAndRectifierTakesTheMagnitude) {
    // Negation flips the sign bit, so 0 V must come out as -0.0f; the rectifier has to clear that
    // bit even for -0.0f.
    expect_function<ug_inverter>({{0.3f, -0.3f}, {-0.25f, 0.25f}, {0.0f, -0.0f}});
    expect_function<ug_rectifier>({{0.3f, 0.3f}, {-0.25f, 0.25f}, {-0.0f, 0.0f}});
}

// A whole volt is a step of 0.1f. Negative input follows the direction and not the magnitude, so
// -0.25f goes up to -0.2f and down to -0.3f. Exactly 4 V must stay put in both, and -0.3 V rounded
// up keeps its sign as -0.0f.
TEST(OneInOneOut, CeilAndFloorGoToWholeVolts) {
    // 2.5 V, -2.5 V, exactly 4 V, 0.3 V and -0.3 V.
    expect_function<ug_math_ceil>(
        {{0.25f, 0.3f}, {-0.25f, -0.2f}, {0.4f, 0.4f}, {0.03f, 0.1f}, {-0.03f, -0.0f}});
    expect_function<ug_math_floor>(
        {{0.25f, 0.2f}, {-0.25f, -0.3f}, {0.4f, 0.4f}, {0.03f, 0.0f}, {-0.03f, -0.1f}});
}

TEST(OneInOneOut, TheDetectorFlagsSubnormalsWithFiftyVolts) {
    const float smallest_subnormal = std::numeric_limits<float>::denorm_min();
    // This pattern has a zero exponent field and a full mantissa; the next one up, 0x00800000, is
    // the smallest normal. The pair pins the boundary from both sides.
    const float largest_subnormal = bits(0x007FFFFFu);
    const float smallest_normal = std::numeric_limits<float>::min();
    expect_function<ug_denormal_detect>({{smallest_subnormal, 5.0f},
                                         {largest_subnormal, 5.0f},
                                         {-largest_subnormal, 5.0f},
                                         {smallest_normal, 0.0f},
                                         {0.0f, 0.0f},
                                         {-0.0f, 0.0f},
                                         {0.5f, 0.0f}});
}

TEST(OneInOneOut, TheCleanerZeroesSubnormalsAndZerosAndPassesTheRestBitForBit) {
    // A quiet NaN with payload bits set, so a cleaner that replaced it by another NaN would fail.
    const float nan = bits(0x7FC01234u);
    expect_function<ug_denormal_stop>(
        {{-0.0f, 0.0f},
         {std::numeric_limits<float>::denorm_min(), 0.0f},
         {-bits(0x007FFFFFu), 0.0f},
         {std::numeric_limits<float>::min(), std::numeric_limits<float>::min()},
         {-0.123f, -0.123f},
         {nan, nan}});
}

TEST(OneInOneOut, AStaticInputSleepsOneEngineBlockAfterItsChange) {
    auto rig = make_rig<ug_inverter>();
    rig.in[0]->stream(0, math_test::ramp(0.0f, 0.001f));
    rig.set(0, 150, 0.3f);
    rig.start();
    rig.run(150);
    EXPECT_EQ(rig.unit->current_process_routine(), routine(&ug_generic_1_1::process_block));
    EXPECT_EQ(rig.last_state(), ST_RUN);
    EXPECT_FLOAT_EQ(rig.out->at(149), -0.149f);
    rig.run(64);  // to 214: 150 + 64 samples counted
    EXPECT_EQ(rig.unit->current_process_routine(), routine(&ug_base::process_idle));
    EXPECT_FALSE(rig.unit->is_sleeping());
    rig.run(kBlock);
    EXPECT_TRUE(rig.unit->is_sleeping());
    EXPECT_EQ(rig.changes(), (std::vector<sample_sink::told>{{150, ST_ONE_OFF}}));
    // 278 is 150 + 64 + 64, so the range covers the counted block and the time after it, when the
    // buffer must hold.
    for (sample_time t = 150; t < 278; ++t) {
        ASSERT_EQ(rig.out->at(t), -0.3f) << t;
    }
}

TEST(OneInOneOut, TheOutputAnnouncesTheInputStateUnchanged) {
    auto rig = make_rig<ug_math_floor>();
    rig.set(0, 0, 0.3f);
    rig.in[0]->stream(100, math_test::steady(0.5f));
    rig.set(0, 200, 0.1f);
    rig.start();
    rig.run(300);
    EXPECT_EQ(rig.changes(), (std::vector<sample_sink::told>{{100, ST_RUN}, {200, ST_ONE_OFF}}));
    // The plug falls back to static after announcing the one change.
    EXPECT_EQ(rig.unit->get_plug(ug_generic_1_1::kOutputPlug)->state(), ST_STOP);
}

TEST(OneInOneOut, OpenProcessesEveryBlockUntilTheFirstStateChange) {
    auto rig = make_rig<ug_rectifier>();
    rig.set(0, 0, -0.2f);
    rig.start();  // opened; the input's first state is still on its way
    EXPECT_EQ(rig.unit->current_process_routine(), routine(&ug_generic_1_1::process_block));
    rig.run(1);
    // The static state due at time 0 replaced the routine on the first sample and started the
    // count towards sleep.
    EXPECT_EQ(rig.unit->current_process_routine(), routine(&ug_generic_1_1::sub_process_counting));
    EXPECT_EQ(rig.out->at(0), 0.2f);
}

}  // namespace
