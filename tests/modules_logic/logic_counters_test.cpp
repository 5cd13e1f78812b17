// The binary, step and decade counters and the shift register on a running engine: count
// sequences sample-exactly with a streaming clock and with static clock changes, the reset
// rules, clocks that stay between the thresholds, wrapping, and sleeping.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "logic_test_rig.h"
#include "modules/control/logic/ug_logic_Bin_Count.h"
#include "modules/control/logic/ug_logic_counter.h"
#include "modules/control/logic/ug_logic_decade.h"
#include "modules/control/logic/ug_logic_shift.h"

namespace {

using logic_test::kHigh;
using logic_test::kLow;
using logic_test::logic_engine;
using logic_test::sample_sink;
using logic_test::scripted_source;

// High during [50, 100) of every 100 samples: pulse n rises at 50 + 100 n.
float square_clock(sample_time t) {
    return (t / 50) % 2 ? 0.5f : 0.0f;
}

// The outputs of a unit as a bit pattern at one sample (output i -> bit i).
unsigned pattern(const std::vector<sample_sink*>& outs, sample_time t) {
    unsigned bits = 0;
    for (size_t i = 0; i < outs.size(); ++i) {
        const float v = outs[i]->at(t);
        EXPECT_TRUE(v == kHigh || v == kLow) << "output " << i << " at " << t << " is " << v;
        if (v == kHigh) {
            bits |= 1u << i;
        }
    }
    return bits;
}

std::vector<sample_sink*> sinks(logic_engine& e, ug_base* unit, int first, int count) {
    std::vector<sample_sink*> outs;
    for (int i = 0; i < count; ++i) {
        outs.push_back(e.sink_of(unit, first + i));
    }
    return outs;
}

// Static pulses: high at `at`, low again 20 samples later.
void pulse(scripted_source* s, sample_time at, float high = 0.5f) {
    s->hold(at, high);
    s->hold(at + 20, 0.0f);
}

TEST(BinaryCounter, CountsRisingClockEdgesAtTheirSampleAndWrapsAfter255) {
    logic_engine e(64);
    auto* counter = e.add<ug_logic_Bin_Count>();
    auto* clock = e.add<scripted_source>();
    clock->stream(0, square_clock);
    logic_engine::wire(clock, 0, counter, ug_logic_Bin_Count::kClockPlug);
    e.drive(counter, ug_logic_Bin_Count::kResetPlug);
    const auto outs = sinks(e, counter, 2, 8);
    e.start();
    e.run(25700);
    EXPECT_EQ(pattern(outs, 49), 0u);
    EXPECT_EQ(pattern(outs, 50), 1u);  // the edge's own sample
    struct row {
        int pulses;
        unsigned bits;
    };
    for (const row& r : std::vector<row>{
             {1, 1}, {2, 2}, {3, 3}, {5, 5}, {128, 128}, {200, 200}, {255, 255}, {256, 0}}) {
        const sample_time after = 50 + 100 * (r.pulses - 1) + 10;
        EXPECT_EQ(pattern(outs, after), r.bits) << r.pulses << " pulses";
    }
    EXPECT_EQ(counter->count(), 257u);  // the count itself goes on past the eight bits
}

TEST(BinaryCounter, ResetClearsAndHoldsOffTheClock) {
    logic_engine e(64);
    auto* counter = e.add<ug_logic_Bin_Count>();
    auto* clock = e.drive(counter, ug_logic_Bin_Count::kClockPlug);
    auto* reset = e.drive(counter, ug_logic_Bin_Count::kResetPlug);
    pulse(clock, 100);
    pulse(clock, 200);
    pulse(clock, 300);       // count 3
    reset->hold(400, 0.5f);  // clears at 400
    pulse(clock, 500);       // rises while reset is high: not counted
    reset->hold(600, 0.0f);
    pulse(clock, 700);        // 1
    pulse(clock, 800, 0.3f);  // between the thresholds: never an edge
    pulse(clock, 900);        // 2
    const auto outs = sinks(e, counter, 2, 8);
    e.start();
    e.run(1024);
    EXPECT_EQ(pattern(outs, 399), 3u);
    EXPECT_EQ(pattern(outs, 400), 0u);
    EXPECT_EQ(pattern(outs, 550), 0u);
    EXPECT_EQ(pattern(outs, 699), 0u);
    EXPECT_EQ(pattern(outs, 700), 1u);
    EXPECT_EQ(pattern(outs, 850), 1u);
    EXPECT_EQ(pattern(outs, 900), 2u);
    EXPECT_EQ(counter->count(), 2u);
    // Everything static since 920, the last output change at 900: asleep one block later.
    EXPECT_TRUE(e.is_active(counter));
    e.run(128);
    EXPECT_FALSE(e.is_active(counter));
    EXPECT_EQ(pattern(outs, 1151), 2u);
}

TEST(StepCounter, ThreeOutputsCycleAndAResetFromTheLastStepMovesBothAtOnce) {
    logic_engine e(64);
    auto* counter = e.add_module<ug_logic_counter>(3);
    auto* clock = e.drive(counter, ug_logic_counter::kClockPlug);
    auto* reset = e.drive(counter, ug_logic_counter::kResetPlug);
    pulse(clock, 100);
    pulse(clock, 200);
    pulse(clock, 300);  // back to the first step
    pulse(clock, 400);
    pulse(clock, 500);  // third step
    reset->hold(600, 0.5f);
    pulse(clock, 700);  // held off by the reset
    const auto outs = sinks(e, counter, 2, 3);
    e.start();
    e.run(1024);
    EXPECT_EQ(counter->step_count(), 3);
    struct row {
        sample_time t;
        unsigned bits;
    };
    for (const row& r : std::vector<row>{{0, 1},
                                         {99, 1},
                                         {100, 2},
                                         {200, 4},
                                         {300, 1},
                                         {400, 2},
                                         {599, 4},
                                         {600, 1},
                                         {750, 1}}) {
        EXPECT_EQ(pattern(outs, r.t), r.bits) << "sample " << r.t;
    }
}

TEST(DecadeCounter, TenOneHotStepsFromB0) {
    logic_engine e(64);
    auto* counter = e.add<ug_logic_decade>();
    auto* clock = e.add<scripted_source>();
    clock->stream(0, square_clock);
    logic_engine::wire(clock, 0, counter, ug_logic_counter::kClockPlug);
    e.drive(counter, ug_logic_counter::kResetPlug);
    const auto outs = sinks(e, counter, 2, 10);
    e.start();
    e.run(1200);
    EXPECT_EQ(counter->step_count(), 10);
    EXPECT_EQ(pattern(outs, 10), 1u);
    for (int pulses = 1; pulses <= 11; ++pulses) {
        const sample_time at = 50 + 100 * (pulses - 1);
        EXPECT_EQ(pattern(outs, at), 1u << (pulses % 10)) << pulses << " pulses";
        EXPECT_EQ(pattern(outs, at - 1), 1u << ((pulses - 1) % 10)) << pulses << " pulses";
    }
}

TEST(ShiftRegister, TenHighClocksFillItAndALowOneClearsB0Only) {
    logic_engine e(64);
    auto* shift = e.add<ug_logic_shift>();
    auto* clock = e.drive(shift, ug_logic_shift::kClockPlug);
    auto* input = e.drive(shift, ug_logic_shift::kInputPlug, 0.5f);
    e.drive(shift, ug_logic_shift::kResetPlug);
    for (int i = 0; i < 10; ++i) {
        pulse(clock, 100 + 50 * i);
    }
    input->hold(600, 0.0f);
    pulse(clock, 650);
    const auto outs = sinks(e, shift, 3, 10);
    e.start();
    e.run(1024);
    EXPECT_EQ(pattern(outs, 99), 0u);
    EXPECT_EQ(pattern(outs, 100), 1u);
    EXPECT_EQ(pattern(outs, 150), 3u);
    EXPECT_EQ(pattern(outs, 599), 0x3FFu);
    EXPECT_EQ(pattern(outs, 650), 0x3FEu);
    EXPECT_EQ(shift->bits(), 0x7FEu);  // the bit shifted past B9 stays unseen in the register
}

// High for 20 samples from each start.
scripted_source::wave high_during(std::vector<sample_time> starts) {
    return [starts](sample_time t) {
        for (const sample_time s : starts) {
            if (t >= s && t < s + 20) {
                return 0.5f;
            }
        }
        return 0.0f;
    };
}

TEST(ShiftRegister, AResetAtTheClocksSampleClearsFirstAndAHighResetDoesNotHoldTheClockOff) {
    logic_engine e(64);
    auto* shift = e.add<ug_logic_shift>();
    auto* clock = e.add<scripted_source>();
    clock->stream(0, high_during({100, 200, 300, 550}));
    logic_engine::wire(clock, 0, shift, ug_logic_shift::kClockPlug);
    e.drive(shift, ug_logic_shift::kInputPlug, 0.5f);
    auto* reset = e.add<scripted_source>();
    reset->stream(0, high_during({300, 540, 560}));  // high over 540..579 around the clock at 550
    logic_engine::wire(reset, 0, shift, ug_logic_shift::kResetPlug);
    const auto outs = sinks(e, shift, 3, 10);
    e.start();
    e.run(640);
    struct row {
        sample_time t;
        unsigned bits;
    };
    for (const row& r : std::vector<row>{{150, 1},
                                         {299, 3},
                                         {300, 1},  // cleared, then the input shifted in
                                         {539, 1},
                                         {540, 0},
                                         {550, 1}}) {  // shifts although "Reset" is high
        EXPECT_EQ(pattern(outs, r.t), r.bits) << "sample " << r.t;
    }
}

TEST(StepCounter, WithoutWiredOutputsItStaysAtTheFirstStep) {
    logic_engine e(64);
    auto* counter = e.add_module<ug_logic_counter>(0);
    auto* clock = e.drive(counter, ug_logic_counter::kClockPlug);
    e.drive(counter, ug_logic_counter::kResetPlug);
    pulse(clock, 100);
    e.start();
    e.run(256);
    EXPECT_EQ(counter->step_count(), 0);
    EXPECT_EQ(counter->step(), 0);
    EXPECT_EQ(counter->output_count(), 0);
}

}  // namespace
