// The logic gates on a running engine: the two-threshold level rule (switching samples of a slow
// ramp, values exactly on a threshold, NaN), the truth tables of the five multi-input gates, the
// exact sample of an output change, and sleeping one engine block after the last change.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "logic_test_rig.h"
#include "modules/control/logic/ug_logic_AND.h"
#include "modules/control/logic/ug_logic_NAND.h"
#include "modules/control/logic/ug_logic_NOR.h"
#include "modules/control/logic/ug_logic_OR.h"
#include "modules/control/logic/ug_logic_XOR.h"
#include "modules/control/logic/ug_logic_not.h"

namespace {

using logic_test::kHigh;
using logic_test::kLow;
using logic_test::logic_engine;
using logic_test::sample_sink;

// 0 V to 10 V over 1000 samples, then back down over the next 1000.
float triangle(sample_time t) {
    return t < 1000 ? static_cast<float>(t) * 0.001f : static_cast<float>(2000 - t) * 0.001f;
}

// The samples where a recorded output changes value.
std::vector<sample_time> edges(const sample_sink& sink) {
    std::vector<sample_time> found;
    for (size_t t = 1; t < sink.size(); ++t) {
        if (sink.at(static_cast<sample_time>(t)) != sink.at(static_cast<sample_time>(t - 1))) {
            found.push_back(static_cast<sample_time>(t));
        }
    }
    return found;
}

TEST(NotGate, ASlowRampSwitchesOnceAboveAThirdAndOnceBelowASixth) {
    logic_engine e;
    auto* gate = e.add<ug_logic_not>();
    auto* source = e.add<logic_test::scripted_source>();
    source->stream(0, triangle);
    logic_engine::wire(source, 0, gate, ug_logic_not::kInputPlug);
    auto* out = e.sink_of(gate, ug_logic_not::kOutputPlug);
    e.start();
    e.run(2048);
    // 0.334 is the first value above 0.33333334; 0.166 the first below 0.16666667.
    EXPECT_EQ(edges(*out), (std::vector<sample_time>{334, 1834}));
    EXPECT_EQ(out->at(333), kHigh);
    EXPECT_EQ(out->at(334), kLow);
    EXPECT_EQ(out->at(1833), kLow);
    EXPECT_EQ(out->at(1834), kHigh);
    // Each change is announced at its sample.
    const std::vector<sample_sink::told> changes = out->states_after_start();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], (sample_sink::told{334, ST_ONE_OFF}));
    EXPECT_EQ(changes[1], (sample_sink::told{1834, ST_ONE_OFF}));
}

TEST(NotGate, ValuesOnAThresholdAndNaNKeepTheLevel) {
    logic_engine e;
    auto* gate = e.add<ug_logic_not>();
    auto* source = e.add<logic_test::scripted_source>();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    source->hold(0, 0.33333334f);                             // exactly a third: stays low
    source->hold(100, 0.5f);                                  // high
    source->hold(200, 0.16666667f);                           // exactly a sixth: stays high
    source->hold(300, nan);                                   // stays high
    source->stream(400, [nan](sample_time) { return nan; });  // streamed NaN: stays high
    source->hold(600, 0.1f);                                  // low
    logic_engine::wire(source, 0, gate, ug_logic_not::kInputPlug);
    auto* out = e.sink_of(gate, ug_logic_not::kOutputPlug);
    e.start();
    e.run(768);
    struct expectation {
        sample_time t;
        float value;
    };
    for (const expectation& x : std::vector<expectation>{{0, kHigh},
                                                         {99, kHigh},
                                                         {100, kLow},
                                                         {250, kLow},
                                                         {350, kLow},
                                                         {599, kLow},
                                                         {600, kHigh},
                                                         {767, kHigh}}) {
        EXPECT_EQ(out->at(x.t), x.value) << "sample " << x.t;
    }
    EXPECT_EQ(edges(*out), (std::vector<sample_time>{100, 600}));
}

TEST(NotGate, AnInputHighFromTheStartGivesZeroFromTheFirstSample) {
    logic_engine e;
    auto* gate = e.add<ug_logic_not>();
    e.drive(gate, ug_logic_not::kInputPlug, 1.0f);
    auto* out = e.sink_of(gate, ug_logic_not::kOutputPlug);
    e.start();
    e.run(256);
    EXPECT_EQ(gate->input_level(), 1);
    EXPECT_EQ(out->at(0), kLow);
    EXPECT_EQ(out->at(255), kLow);
    EXPECT_FALSE(e.is_active(gate));
}

TEST(NotGate, SleepsOneEngineBlockAfterAStaticChange) {
    logic_engine e(64);
    auto* gate = e.add<ug_logic_not>();
    auto* source = e.drive(gate, ug_logic_not::kInputPlug);
    source->hold(100, 0.5f);
    auto* out = e.sink_of(gate, ug_logic_not::kOutputPlug);
    e.start();
    e.run(192);  // the change at 100 plus one engine block of writing
    EXPECT_TRUE(e.is_active(gate));
    e.run(128);
    EXPECT_FALSE(e.is_active(gate));
    EXPECT_EQ(out->at(99), kHigh);
    EXPECT_EQ(out->at(100), kLow);
    EXPECT_EQ(out->at(319), kLow);  // the buffer keeps the value while it sleeps
}

// A gate with three wired inputs at the given levels (1 = 5 V, 0 = 0 V); its output at sample 10.
template <class Gate>
float gate_output(std::vector<int> levels) {
    logic_engine e;
    auto* gate = e.add_module<Gate>(static_cast<int>(levels.size()));
    for (size_t i = 0; i < levels.size(); ++i) {
        e.drive(gate, ug_logic_gate::kFirstInputPlug + static_cast<int>(i),
                levels[i] ? 0.5f : 0.0f);
    }
    auto* out = e.sink_of(gate, ug_logic_gate::kOutputPlug);
    e.start();
    e.run(64);
    EXPECT_EQ(gate->input_count(), static_cast<int>(levels.size()));
    EXPECT_EQ(out->at(0), out->at(63));  // right from the first sample
    return out->at(10);
}

TEST(LogicGates, TruthTablesOfThreeInputs) {
    struct row {
        std::vector<int> levels;
        float and_, or_, xor_, nand_, nor_;
    };
    const std::vector<row> table = {
        {{0, 0, 0}, kLow, kLow, kLow, kHigh, kHigh},  {{1, 0, 0}, kLow, kHigh, kHigh, kHigh, kLow},
        {{0, 1, 0}, kLow, kHigh, kHigh, kHigh, kLow}, {{0, 0, 1}, kLow, kHigh, kHigh, kHigh, kLow},
        {{1, 1, 0}, kLow, kHigh, kLow, kHigh, kLow},  {{0, 1, 1}, kLow, kHigh, kLow, kHigh, kLow},
        {{1, 1, 1}, kHigh, kHigh, kLow, kLow, kLow},  // three high: XOR is false
    };
    for (const row& r : table) {
        SCOPED_TRACE(::testing::PrintToString(r.levels));
        EXPECT_EQ(gate_output<ug_logic_AND>(r.levels), r.and_);
        EXPECT_EQ(gate_output<ug_logic_OR>(r.levels), r.or_);
        EXPECT_EQ(gate_output<ug_logic_XOR>(r.levels), r.xor_);
        EXPECT_EQ(gate_output<ug_logic_NAND>(r.levels), r.nand_);
        EXPECT_EQ(gate_output<ug_logic_NOR>(r.levels), r.nor_);
    }
}

TEST(LogicGates, WithoutInputsAndAndNorAreTrue) {
    EXPECT_EQ(gate_output<ug_logic_AND>({}), kHigh);
    EXPECT_EQ(gate_output<ug_logic_NOR>({}), kHigh);
    EXPECT_EQ(gate_output<ug_logic_OR>({}), kLow);
    EXPECT_EQ(gate_output<ug_logic_XOR>({}), kLow);
    EXPECT_EQ(gate_output<ug_logic_NAND>({}), kLow);
}

TEST(LogicGates, NandOfLowInputsIsHighFromTheFirstSample) {
    logic_engine e;
    auto* gate = e.add_module<ug_logic_NAND>(2);
    e.drive(gate, 1);
    e.drive(gate, 2);
    auto* out = e.sink_of(gate, ug_logic_gate::kOutputPlug);
    e.start();
    e.run(64);
    for (sample_time t = 0; t < 64; ++t) {
        ASSERT_EQ(out->at(t), kHigh) << t;
    }
}

TEST(LogicGates, TheOutputChangesAtTheInputsSampleAndTheGateThenSleeps) {
    logic_engine e(64);
    auto* gate = e.add_module<ug_logic_AND>(2);
    e.drive(gate, 1, 0.5f);
    auto* b = e.drive(gate, 2, 0.0f);
    b->hold(100, 0.5f);
    b->hold(300, 0.1f);
    auto* out = e.sink_of(gate, ug_logic_gate::kOutputPlug);
    e.start();
    e.run(256);
    EXPECT_EQ(out->at(99), kLow);
    EXPECT_EQ(out->at(100), kHigh);
    // One engine block after the change at 100 the gate has stopped running.
    EXPECT_FALSE(e.is_active(gate));
    EXPECT_EQ(out->at(255), kHigh);
    // The next change wakes it at its exact sample.
    e.run(256);
    EXPECT_EQ(out->at(299), kHigh);
    EXPECT_EQ(out->at(300), kLow);
    EXPECT_EQ(out->at(511), kLow);
    EXPECT_EQ(edges(*out), (std::vector<sample_time>{100, 300}));
}

TEST(LogicGates, AStreamingInputIsScannedPerSampleAndKeepsTheGateAwake) {
    logic_engine e(64);
    auto* gate = e.add_module<ug_logic_OR>(2);
    e.drive(gate, 1, 0.0f);
    auto* source = e.add<logic_test::scripted_source>();
    source->stream(0, triangle);
    logic_engine::wire(source, 0, gate, 2);
    auto* out = e.sink_of(gate, ug_logic_gate::kOutputPlug);
    e.start();
    e.run(2048);
    EXPECT_EQ(gate->max_state(), ST_RUN);
    EXPECT_TRUE(e.is_active(gate));
    EXPECT_EQ(edges(*out), (std::vector<sample_time>{334, 1834}));
    EXPECT_EQ(out->at(334), kHigh);
    EXPECT_EQ(out->at(1834), kLow);
}

}  // namespace
