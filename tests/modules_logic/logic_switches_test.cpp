// The two switches and "Voltage To List" on a running engine: routing by choice with clamping,
// the zeroed previous output after a switch-over, sleeping with static inputs, changes of inputs
// that are not chosen, and voltage-to-entry conversion with its widened bands.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "logic_test_rig.h"
#include "modules/control/logic/ug_switch.h"
#include "modules/control/logic/ug_switch2.h"
#include "modules/control/logic/ug_voltage_to_enum.h"

namespace {

using engine_test::test_value_source;
using logic_test::enum_sink;
using logic_test::logic_engine;
using logic_test::sample_sink;
using logic_test::scripted_source;

float ramp(sample_time t) {
    return static_cast<float>(t) * 0.001f;
}

// A choice source: its value is announced at the given sample.
void choose(test_value_source* source, sample_time at, int16_t choice) {
    source->choice_ = choice;
    source->get_plug(0)->TransmitState(at, ST_ONE_OFF);
}

TEST(SwitchOneToMany, TheChoicePicksAnOutputClampedToTheWiredOnes) {
    struct row {
        int choice;
        int output;
    };
    for (const row& r : std::vector<row>{{0, 0}, {1, 1}, {2, 2}, {7, 2}, {-3, 0}}) {
        SCOPED_TRACE(r.choice);
        logic_engine e(64);
        auto* sw = e.add_module<ug_switch>(3);
        e.drive(sw, ug_switch::kInputPlug, 0.3f);
        sw->get_plug(ug_switch::kChoicePlug)->SetValueFromText(std::to_string(r.choice));
        std::vector<sample_sink*> outs;
        for (int i = 0; i < 3; ++i) {
            outs.push_back(e.sink_of(sw, ug_switch::kFirstOutputPlug + i));
        }
        e.start();
        e.run(256);
        EXPECT_EQ(sw->chosen_output(), r.output);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(outs[static_cast<size_t>(i)]->at(100), i == r.output ? 0.3f : 0.0f) << i;
        }
        // A static input is copied for one more engine block, then the switch sleeps.
        EXPECT_FALSE(e.is_active(sw));
    }
}

TEST(SwitchOneToMany, SwitchingOverZeroesThePreviousOutputForOneBlock) {
    logic_engine e(64);
    auto* sw = e.add_module<ug_switch>(2);
    auto* input = e.add<scripted_source>();
    input->stream(0, ramp);
    logic_engine::wire(input, 0, sw, ug_switch::kInputPlug);
    auto* choice = e.add<test_value_source>();
    logic_engine::wire(choice, 0, sw, ug_switch::kChoicePlug);
    auto* first = e.sink_of(sw, ug_switch::kFirstOutputPlug);
    auto* second = e.sink_of(sw, ug_switch::kFirstOutputPlug + 1);
    e.start();
    e.run(256);
    choose(choice, 256, 1);
    e.run(256);
    EXPECT_EQ(first->at(255), ramp(255));
    EXPECT_EQ(second->at(255), 0.0f);
    EXPECT_EQ(second->at(256), ramp(256));  // the new output carries the input at once
    EXPECT_EQ(second->at(511), ramp(511));
    for (sample_time t = 256; t < 512; ++t) {
        ASSERT_EQ(first->at(t), 0.0f) << t;
    }
    // The old output's receivers were told of the change.
    bool told = false;
    for (const sample_sink::told& s : first->states_after_start()) {
        told |= s == sample_sink::told{256, ST_ONE_OFF};
    }
    EXPECT_TRUE(told);
    EXPECT_EQ(sw->chosen_output(), 1);
}

TEST(SwitchManyToOne, TheChoicePicksAnInputClampedToTheWiredOnes) {
    struct row {
        int choice;
        float value;
    };
    for (const row& r : std::vector<row>{{0, 0.1f}, {1, 0.2f}, {2, 0.3f}, {7, 0.3f}, {-1, 0.1f}}) {
        SCOPED_TRACE(r.choice);
        logic_engine e(64);
        auto* sw = e.add_module<ug_switch2>(3);
        for (int i = 0; i < 3; ++i) {
            e.drive(sw, ug_switch2::kFirstInputPlug + i, 0.1f * static_cast<float>(i + 1));
        }
        sw->get_plug(ug_switch2::kChoicePlug)->SetValueFromText(std::to_string(r.choice));
        auto* out = e.sink_of(sw, ug_switch2::kOutputPlug);
        e.start();
        e.run(256);
        EXPECT_EQ(out->at(10), r.value);
        EXPECT_EQ(out->at(255), r.value);
        EXPECT_FALSE(e.is_active(sw));
    }
}

TEST(SwitchManyToOne, AChangeOnAnInputNotChosenIsOnlyRecorded) {
    logic_engine e(64);
    auto* sw = e.add_module<ug_switch2>(2);
    e.drive(sw, ug_switch2::kFirstInputPlug, 0.1f);
    auto* other = e.drive(sw, ug_switch2::kFirstInputPlug + 1, 0.2f);
    other->hold(300, 0.4f);
    auto* choice = e.add<test_value_source>();
    logic_engine::wire(choice, 0, sw, ug_switch2::kChoicePlug);
    auto* out = e.sink_of(sw, ug_switch2::kOutputPlug);
    e.start();
    e.run(512);
    EXPECT_EQ(out->at(400), 0.1f);
    EXPECT_FALSE(e.is_active(sw));
    EXPECT_TRUE(out->states_after_start().empty());  // nothing announced for the other input
    // Choosing it takes its latest value at the sample of the choice.
    choose(choice, 512, 1);
    e.run(256);
    EXPECT_EQ(out->at(511), 0.1f);
    EXPECT_EQ(out->at(512), 0.4f);
    EXPECT_EQ(sw->current_input(), 1);
    EXPECT_FALSE(e.is_active(sw));
}

TEST(SwitchManyToOne, AStreamingChosenInputIsCopiedSampleBySample) {
    logic_engine e(64);
    auto* sw = e.add_module<ug_switch2>(2);
    auto* input = e.add<scripted_source>();
    input->stream(0, ramp);
    logic_engine::wire(input, 0, sw, ug_switch2::kFirstInputPlug + 1);
    e.drive(sw, ug_switch2::kFirstInputPlug, 0.1f);
    sw->get_plug(ug_switch2::kChoicePlug)->SetValueFromText("1");
    auto* out = e.sink_of(sw, ug_switch2::kOutputPlug);
    e.start();
    e.run(512);
    for (sample_time t : {0, 1, 63, 64, 300, 511}) {
        EXPECT_EQ(out->at(t), ramp(t)) << t;
    }
    EXPECT_TRUE(e.is_active(sw));
}

// "Voltage To List" fed `volts` (static) with the list "A=10,B=20,C=30": the value it outputs.
int16_t list_value_for(float value) {
    logic_engine e(64);
    auto* to_list = e.add<ug_voltage_to_enum>();
    to_list->set_choice_list("A=10,B=20,C=30");
    e.drive(to_list, ug_voltage_to_enum::kInputPlug, value);
    auto* sink = e.add<enum_sink>();
    logic_engine::wire(to_list, ug_voltage_to_enum::kListOutPlug, sink, 0);
    e.start();
    e.run(128);
    return sink->value_;
}

TEST(VoltageToList, AStaticInputPicksTheNearestEntry) {
    struct row {
        float value;
        int16_t out;
    };
    for (const row& r : std::vector<row>{{0.5f, 20},
                                         {1.0f, 30},
                                         {-0.3f, 10},
                                         {0.0f, 10},
                                         {0.24f, 10},
                                         {0.26f, 20},
                                         {0.76f, 30},
                                         {7.0f, 30}}) {
        EXPECT_EQ(list_value_for(r.value), r.out) << r.value;
    }
}

std::vector<enum_sink::told> changes_after_start(const enum_sink& sink) {
    std::vector<enum_sink::told> changes;
    for (const enum_sink::told& t : sink.told_) {
        if (t.time > 0) {
            changes.push_back(t);
        }
    }
    return changes;
}

TEST(VoltageToList, AStreamingInputInsideItsBandChangesNothing) {
    logic_engine e(64);
    auto* to_list = e.add<ug_voltage_to_enum>();
    to_list->set_choice_list("A=10,B=20,C=30");
    auto* input = e.add<scripted_source>();
    input->hold(0, 0.5f);
    // Around 5 V, reaching 3.5 V and 6.5 V: within a third of a step of B's 5 V.
    input->stream(100, [](sample_time t) {
        return 0.5f + 0.15f * static_cast<float>(std::sin(static_cast<double>(t) * 0.05));
    });
    logic_engine::wire(input, 0, to_list, ug_voltage_to_enum::kInputPlug);
    auto* sink = e.add<enum_sink>();
    logic_engine::wire(to_list, ug_voltage_to_enum::kListOutPlug, sink, 0);
    e.start();
    e.run(1280);
    EXPECT_TRUE(changes_after_start(*sink).empty());
    EXPECT_EQ(to_list->current(), 20);
    EXPECT_FLOAT_EQ(to_list->low_threshold(), 0.5f - 0.5f * 0.33333334f);
    EXPECT_FLOAT_EQ(to_list->high_threshold(), 0.5f + 0.5f * 0.33333334f);
}

TEST(VoltageToList, AStreamingRampChangesEntryWhereAStaticValueWould) {
    logic_engine e(64);
    auto* to_list = e.add<ug_voltage_to_enum>();
    to_list->set_choice_list("A=10,B=20,C=30");
    auto* input = e.add<scripted_source>();
    // Up from 0 V to 10 V over 1000 samples, then down again.
    input->stream(0, [](sample_time t) {
        return t < 1000 ? static_cast<float>(t) * 0.001f : static_cast<float>(2000 - t) * 0.001f;
    });
    logic_engine::wire(input, 0, to_list, ug_voltage_to_enum::kInputPlug);
    auto* sink = e.add<enum_sink>();
    logic_engine::wire(to_list, ug_voltage_to_enum::kListOutPlug, sink, 0);
    e.start();
    e.run(2048);
    // Nearest entry: 2.5 V and 7.5 V are the midpoints (reached at 250 and 750 going up; going
    // down 7.49 V at 1251 and 2.49 V at 1751 are the first values below them).
    EXPECT_EQ(changes_after_start(*sink),
              (std::vector<enum_sink::told>{{250, 20}, {750, 30}, {1251, 20}, {1751, 10}}));
    for (const float x : {0.0f, 0.2f, 0.25f, 0.6f, 0.75f, 0.9f, 1.0f}) {
        SCOPED_TRACE(x);
        const int16_t expected = x < 0.25f ? 10 : (x < 0.75f ? 20 : 30);
        EXPECT_EQ(list_value_for(x), expected);
    }
}

TEST(VoltageToList, WithoutAListTheListOfTheFedChoiceIsUsed) {
    logic_engine e(64);
    auto* to_list = e.add<ug_voltage_to_enum>();
    e.drive(to_list, ug_voltage_to_enum::kInputPlug, 1.0f);
    auto* sw = e.add_module<ug_switch>(3);
    logic_engine::wire(to_list, ug_voltage_to_enum::kListOutPlug, sw, ug_switch::kChoicePlug);
    e.drive(sw, ug_switch::kInputPlug, 0.3f);
    auto* third = e.sink_of(sw, ug_switch::kFirstOutputPlug + 2);
    e.start();
    e.run(256);
    // The switch's "1,2,3" has the values 0, 1, 2: 10 V is the last entry.
    EXPECT_EQ(to_list->current(), 2);
    EXPECT_EQ(sw->chosen_output(), 2);
    EXPECT_EQ(third->at(200), 0.3f);
}

TEST(VoltageToList, AListWithoutEntriesNeverConverts) {
    logic_engine e(64);
    auto* to_list = e.add<ug_voltage_to_enum>();
    e.drive(to_list, ug_voltage_to_enum::kInputPlug, 1.0f);
    e.start();
    e.run(128);
    EXPECT_EQ(to_list->current(), 0);
}

}  // namespace
