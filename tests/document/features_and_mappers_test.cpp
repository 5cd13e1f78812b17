// Features, controls and mappers: bindings that let go when either side dies, values that
// refresh their controls, the step, program and event mappers and the results they set.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/control_mapper.h"
#include "document/doc_ob.h"
#include "document/generic_control.h"
#include "document/generic_feature.h"
#include "document/parameter_cug_xtra2.h"
#include "document/single_iterator.h"

namespace {

// Counts refresh calls, so a test sees both that a control was told of a change and that it was
// told once.
class counting_float_control : public control_float_normalised {
public:
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

class counting_text_control : public control_text {
public:
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

class shown_value : public bitmap_control_target {
public:
    void SetValue(float v) override { value = v; }
    // Starts at a value that no test here expects, so a mapper that never wrote to the widget is
    // noticed.
    float value = -1.0f;
};

// A document object with an integer parameter of a given choice list and maximum.
class choice_holder : public CDocOb {
public:
    // Both callbacks capture this, so the holder must stay at its address while the parameter
    // lives. They read and write the plain value field, which a test can also set directly.
    explicit choice_holder(std::string list, std::string name = "Program")
        : parameter(parameter_cug_xtra2::Int(
              this, std::move(name), [this](int v) { value = v; }, [this] { return value; },
              std::move(list))) {}
    int value = 0;
    std::unique_ptr<parameter_cug_xtra2> parameter;
};

TEST(Features, AFeatureThatDiesLeavesItsControlsUnbound) {
    counting_float_control a, b;
    {
        variable_float_normalised2 value;
        ASSERT_TRUE(a.bind(&value));
        ASSERT_TRUE(b.bind(&value));
        // The value goes to the shared feature, which refreshes both bound controls, the one that
        // set it included.
        a.set_value(0.25f);
        EXPECT_EQ(b.value(), 0.25f);
        EXPECT_EQ(a.refreshes, 1);
        EXPECT_EQ(b.refreshes, 1);
    }
    // The feature is gone at this point, so asking a control must not reach into it: the binding
    // is cleared and the value reads as 0.
    EXPECT_EQ(a.feature(), nullptr);
    EXPECT_EQ(b.value(), 0.0f);
}

// The opposite order of the test above: a control left in the list would be a dangling pointer for
// the next set().
TEST(Features, AControlThatDiesLeavesItsFeature) {
    variable_text text;
    {
        counting_text_control control;
        ASSERT_TRUE(control.bind(&text));
        text.set("hello");
        EXPECT_EQ(control.text(), "hello");
        EXPECT_EQ(control.refreshes, 1);
    }
    EXPECT_TRUE(text.controls().empty());
}

TEST(Features, ControlsRefuseFeaturesOfAnotherKind) {
    variable_text text;
    counting_float_control control;
    // A refused bind answers false and leaves the control unbound instead of half connected.
    EXPECT_FALSE(control.bind(&text));
    EXPECT_EQ(control.feature(), nullptr);
    event_trigger_control trigger;
    trigger.trigger();  // unbound: nothing
    int fired = 0;
    feature_event_cug event([&fired] { ++fired; });
    EXPECT_TRUE(trigger.bind(&event));
    trigger.trigger();
    EXPECT_EQ(fired, 1);
}

TEST(Mappers, FloatToEventFiresOnceOnTheFall) {
    int fired = 0;
    feature_event_cug event([&fired] { ++fired; });
    counting_float_control knob;
    std::unique_ptr<control_mapper_base> mapper = create_control_mapper(kMapperFloatToEvent);
    ASSERT_NE(mapper, nullptr);
    ASSERT_TRUE(mapper->can_connect(&event, &knob));
    mapper->connect(&event, &knob);
    // The rise from 0 to 1 and the repeated 1 must not fire; the fall back to 0 after the loop
    // does.
    for (float v : {0.0f, 1.0f, 1.0f})
        knob.set_value(v);
    EXPECT_EQ(fired, 0);
    knob.set_value(0.0f);
    EXPECT_EQ(fired, 1);
    // A direct link needs no mapper object, so null is the expected answer here and not a failure.
    EXPECT_EQ(create_control_mapper(kMapperDirectLink), nullptr);
    std::string name;
    EXPECT_TRUE(control_mapper_kind_name(1, name));
    EXPECT_EQ(name, "Float to Event");
    EXPECT_FALSE(control_mapper_kind_name(2, name));
}

TEST(Mappers, StepMappersWalkTheChoiceListAndWrap) {
    struct Case {
        int mode;
        int start;
        int expected;
    };
    // Mode 1 steps forward and mode 0 back. From 3 forward wraps to 1, and from 1 back wraps to 3.
    // The value 9 is not in the list: forward then lands on the first choice, back on the last.
    const Case cases[] = {{1, 3, 1}, {1, 1, 2}, {0, 1, 3}, {0, 3, 2}, {1, 9, 1}, {0, 9, 3}};
    for (const Case& c : cases) {
        choice_holder holder("a=1,b=2,c=3");
        // Set behind the parameter's back, so the mapper has to read the current value when the
        // button acts.
        holder.value = c.start;
        shown_value widget;
        control_mapper_bmc_enum mapper(holder.parameter.get(), c.mode, "");
        mapper.set_bitmap_control(&widget);
        mapper.on_control_value(1.0f);
        EXPECT_EQ(holder.value, c.expected) << c.mode << " from " << c.start;
    }
}

TEST(Mappers, AChoiceButtonSelectsItsOneValueAndShowsWhetherItIsChosen) {
    choice_holder holder("a=1,b=2,c=3");
    shown_value widget;
    // Given the text "2", the mapper no longer steps: a press sets that value whatever the current
    // one is.
    control_mapper_bmc_enum mapper(holder.parameter.get(), 0, "2");
    mapper.set_bitmap_control(&widget);
    mapper.on_control_value(1.0f);
    EXPECT_EQ(holder.value, 2);
    EXPECT_EQ(widget.value, 1.0f);
    // Goes through the parameter and not the button, which shows that the mapper follows changes
    // made elsewhere.
    holder.parameter->set_text("3");
    EXPECT_EQ(widget.value, 0.0f);
    control_mapper_bmc_enum range(holder.parameter.get(), control_mapper_bmc_enum::kModeRange, "");
    range.set_bitmap_control(&widget);
    holder.parameter->set_text("2");
    // 2 lies halfway between 1 and 3, hence 0.5. The choice mapper is still attached to this
    // widget and stands for 2, which it shows as 1.0, so the range mapper's value has to be the
    // one that remains.
    EXPECT_FLOAT_EQ(widget.value, 0.5f);
}

TEST(Mappers, ProgramButtonsStepWithinTheProgramRange) {
    class program_holder : public CDocOb {
    public:
        program_holder() {
            parameter = parameter_cug_xtra2::Int(
                this, "Program", [this](int v) { value = v; }, [this] { return value; });
        }
        int value = 0;
        std::unique_ptr<parameter_cug_xtra2> parameter;
        // The mappers are handed just the holder, so its parameter is offered through this
        // iterator. The pointer is borrowed; the holder keeps ownership.
        std::unique_ptr<GenericIterator<generic_parameter>> CreateParameterIterator() override {
            return std::make_unique<SingleIterator<generic_parameter>>(parameter.get());
        }
    };
    program_holder holder;
    control_mapper_bmc_menu previous(control_mapper_bmc_menu::kPreviousProgram, &holder, nullptr,
                                     nullptr);
    control_mapper_bmc_menu next(control_mapper_bmc_menu::kNextProgram, &holder, nullptr, nullptr);
    previous.on_control_value(0.0f);
    EXPECT_EQ(holder.value, 0);  // not below 0
    holder.value = 5;
    next.on_control_value(1.0f);  // only the release acts
    EXPECT_EQ(holder.value, 5);
    previous.on_control_value(0.0f);
    EXPECT_EQ(holder.value, 4);
    // The parameter's maximum (0 for this kind of parameter) bounds the next program.
    next.on_control_value(0.0f);
    // The step from 4 would give 5, which is above the maximum of 0, so the value is pulled down
    // to 0.
    EXPECT_EQ(holder.value, 0);
}

TEST(Mappers, PatternButtonsClearTheSequencersPattern) {
    struct sequencer : pattern_sequencer_target {
        // Adds 1 for a call with refresh and 100 for one without, so a total of 1 means a single
        // call that asked for a refresh.
        void ClearPattern(bool refresh) override { cleared += refresh ? 1 : 100; }
        void ShowPatternCopyDialog() override { ++dialogs; }
        int cleared = 0;
        int dialogs = 0;
    } seq;
    CDocOb object;
    control_mapper_bmc_menu clear(control_mapper_bmc_menu::kClearPattern, &object, nullptr, &seq);
    control_mapper_bmc_menu copy(control_mapper_bmc_menu::kCopyPattern, &object, nullptr, &seq);
    clear.on_control_value(0.0f);
    copy.on_control_value(0.0f);
    EXPECT_EQ(seq.cleared, 1);
    EXPECT_EQ(seq.dialogs, 1);
}

}  // namespace
