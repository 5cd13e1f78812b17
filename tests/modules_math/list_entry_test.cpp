// "List Entry" on a running engine: the choice a normalised value selects, announced once at
// the exact sample of the controller event, the document asked to refresh, program changes
// taking the document's value, and the normalised value and text it reports.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/test_units.h"
#include "engine/ug_lookup_list.h"
#include "math_test_rig.h"
#include "modules/signal/math/list_entry_values.h"
#include "modules/signal/math/ug_combobox.h"

namespace {

using module_test::module_engine;

// Records the time, state and value of every change of its list input.
class choice_sink : public ug_base {
public:
    // The defaulted comparison lets whole lists of records be compared in one expectation, so a
    // missing, extra or reordered announcement fails as well as a wrong value.
    struct told {
        sample_time time;
        state_type state;
        int16_t value;
        bool operator==(const told&) const = default;
    };
    // Room for 64 records up front keeps push_back from allocating while the engine runs.
    choice_sink() { told_.reserve(64); }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        // The pin is bound to the address of choice_, where the incoming value is read from.
        pins.emplace_back(&choice_, "Choice", DR_IN, DT_ENUM, "0", "", 0u, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<choice_sink>();
    }
    void on_plug_state_change(sample_time time, connector*, state_type state) override {
        // Stores the value found at the moment of the call, so a sender that announced a change
        // before writing it would be caught with the old value.
        told_.push_back({time, state, choice_});
    }
    std::vector<told> told_;

private:
    int16_t choice_ = 0;
};

// The document's values of a control, one per program; -1 is the current program.
class program_values : public list_entry_values {
public:
    int program_int_value(int program) const override {
        // Notes each question, which lets tests check that the document was asked, for which
        // program, or not at all. The list is mutable because the function is const.
        asked_.push_back(program);
        return program < 0 ? current_ : values_.at(static_cast<size_t>(program));
    }
    // Indexed by program number, and at() throws beyond the fourth. 70000 is chosen because it
    // does not fit into 16 bits.
    std::vector<int> values_ = {3, 5, -1, 70000};
    int current_ = 2;
    mutable std::vector<int> asked_;
};

// A list wired to a recording sink, with bounds, document values and module link in place before
// the engine starts. One block has already run when the constructor returns, so tests schedule
// their events after it.
struct list_rig {
    module_engine e;
    ug_combobox* list = nullptr;
    choice_sink* sink = nullptr;
    program_values values;
    engine_test::test_module_link link;

    list_rig(int16_t lowest, int16_t highest) {
        list = e.add<ug_combobox>();
        sink = e.add<choice_sink>();
        module_engine::wire(list, ug_combobox::kChoicePlug, sink, 0);
        module_engine::apply_defaults(list);
        list->set_choice_bounds(lowest, highest);
        list->set_value_source(&values);
        list->set_module(&link);
        e.start();
        e.run(math_test::kBlock);
        // Drops what the list announced at its start, so tests see only the changes they cause.
        sink->told_.clear();
    }
    void controller_at(sample_time t, float x) {
        // The event carries an integer, so the float travels as its bit pattern. Going through
        // uint32_t widens it without sign extension, which would otherwise fill the upper bits for
        // a negative value.
        list->queue_event(t, UET_MIDI_CONTROLLER, 7,
                          static_cast<intptr_t>(std::bit_cast<uint32_t>(x)));
    }
};

TEST(ListEntry, RestsFromTheStartAndIsNeverSuspended) {
    list_rig rig(0, 7);
    EXPECT_TRUE(rig.list->is_sleeping());
    // The request to suspend is simply without effect. The unit sleeps when it has nothing to do,
    // yet it must stay reachable for controller and program events.
    rig.list->suspend();
    EXPECT_FALSE(rig.list->is_suspended());
}

TEST(ListEntry, AControllerValueSelectsTheNearestChoiceAtItsSample) {
    list_rig rig(0, 7);
    rig.controller_at(100, 0.5f);  // 3.5 + 0.5 floored: 4
    rig.controller_at(130, 0.5f);  // the same choice: nothing
    rig.controller_at(150, 1.0f);
    rig.e.run(3 * math_test::kBlock);
    EXPECT_EQ(rig.sink->told_,
              (std::vector<choice_sink::told>{{100, ST_ONE_OFF, 4}, {150, ST_ONE_OFF, 7}}));
    // Two requests for three events: the repeated 0.5 at sample 130 neither announces nor
    // refreshes.
    EXPECT_EQ(rig.link.refresh_requests_, 2);
    EXPECT_EQ(rig.list->current(), 7);
    EXPECT_TRUE(rig.list->is_sleeping());
}

TEST(ListEntry, SetNormalisedReturnsWhetherTheChoiceChanged) {
    list_rig rig(0, 7);
    EXPECT_TRUE(rig.list->set_normalised(0.5f));
    EXPECT_EQ(rig.list->current(), 4);
    EXPECT_FALSE(rig.list->set_normalised(0.5f));
    // The choice is the floor of 0.55 * 7 + 0.5 = 4.35. A small controller movement thus stays
    // within the same choice and reports no change.
    EXPECT_FALSE(rig.list->set_normalised(0.55f));  // 3.85 + 0.5: still 4
    EXPECT_TRUE(rig.list->set_normalised(0.0f));
    EXPECT_EQ(rig.list->current(), 0);
    // Outside 0..1 the nearer end; a NaN changes nothing.
    EXPECT_TRUE(rig.list->set_normalised(1.5f));
    EXPECT_EQ(rig.list->current(), 7);
    // The return value is false and the choice stays at 7, so a NaN never reaches the conversion
    // to an integer unnoticed.
    EXPECT_FALSE(rig.list->set_normalised(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(rig.list->current(), 7);
}

TEST(ListEntry, AListFromMinusOneSelectsMinusOneAtZero) {
    list_rig rig(-1, 15);
    // 0 * 16 - 1 + 0.5 is -0.5, which floors to -1. Cutting off the fraction would give 0, and the
    // lowest choice could not be selected.
    EXPECT_TRUE(rig.list->set_normalised(0.0f));
    EXPECT_EQ(rig.list->current(), -1);
    EXPECT_EQ(rig.list->get_value_text(), "-1");
    EXPECT_FLOAT_EQ(rig.list->get_normalised(), 0.0f);
    EXPECT_TRUE(rig.list->set_normalised(0.5f));  // 8 - 1 + 0.5 floored: 7
    EXPECT_EQ(rig.list->current(), 7);
    EXPECT_EQ(rig.list->get_value_text(), "7");
    // The way back: (7 + 1) / 16 is 0.5 again.
    EXPECT_FLOAT_EQ(rig.list->get_normalised(), 0.5f);
}

TEST(ListEntry, AListOfOneValueNormalisesToZero) {
    list_rig rig(3, 3);
    // With a span of zero each position gives 3. It counts as a change because the list did not
    // stand at 3 before.
    EXPECT_TRUE(rig.list->set_normalised(0.7f));
    EXPECT_EQ(rig.list->current(), 3);
    // Dividing by the span of zero would give a NaN, so the result is fixed at 0.
    EXPECT_EQ(rig.list->get_normalised(), 0.0f);
}

TEST(ListEntry, AProgramChangeTakesTheDocumentsValueAndAnnouncesItAlways) {
    list_rig rig(-1, 15);
    rig.list->queue_program_change(80, 1);
    rig.list->queue_program_change(90, 1);   // the same value is announced again
    // 70000 - 65536 = 4464. The result is far above the highest choice of 15, which shows that the
    // document's values are not forced into the bounds as controller values are.
    rig.list->queue_program_change(200, 3);  // cut to 16 bits: 4464
    rig.e.run(4 * math_test::kBlock);
    EXPECT_EQ(rig.sink->told_,
              (std::vector<choice_sink::told>{
                  {80, ST_ONE_OFF, 5}, {90, ST_ONE_OFF, 5}, {200, ST_ONE_OFF, 4464}}));
    EXPECT_EQ(rig.values.asked_, (std::vector<int>{1, 1, 3}));
    // The values came from the document itself, so it is not asked to refresh.
    EXPECT_EQ(rig.link.refresh_requests_, 0);
}

TEST(ListEntry, IgnoreProgramChangeKeepsTheChoice) {
    // Built by hand instead of with list_rig, whose constructor starts the engine: the ignore
    // setting has to be in place before that.
    module_engine e;
    auto* list = e.add<ug_combobox>();
    auto* sink = e.add<choice_sink>();
    module_engine::wire(list, ug_combobox::kChoicePlug, sink, 0);
    module_engine::apply_defaults(list);
    module_engine::set_value(list, ug_control::kIgnoreProgramChangePlug, "1");
    program_values values;
    list->set_value_source(&values);
    list->set_choice_bounds(0, 7);
    e.start();
    e.run(math_test::kBlock);
    sink->told_.clear();
    list->queue_program_change(100, 0);
    e.run(2 * math_test::kBlock);
    EXPECT_TRUE(sink->told_.empty());
    // The program change is dropped before the document is even asked, so there is no read whose
    // result is then thrown away.
    EXPECT_TRUE(values.asked_.empty());
}

TEST(ListEntry, ThePanelsRecallTakesTheCurrentProgramsValue) {
    list_rig rig(-1, 15);
    // The panel's notice names no program. The list asks for program -1, the current one, and gets
    // 2.
    rig.list->queue_event(70, UET_UI_NOTIFY, ug_control::kNotifyRecallAndReport, 0);
    rig.e.run(2 * math_test::kBlock);
    EXPECT_EQ(rig.sink->told_, (std::vector<choice_sink::told>{{70, ST_ONE_OFF, 2}}));
    EXPECT_EQ(rig.values.asked_, (std::vector<int>{-1}));
}

TEST(ListEntry, AVoiceCopyKeepsTheBoundsTheValueAndTheDocumentsValues) {
    list_rig rig(-1, 15);
    // Moves the choice to 15 first, so that a copy which merely started afresh would not pass.
    rig.list->set_normalised(1.0f);
    CUGLookupList lookup;
    std::unique_ptr<ug_base> copy = rig.list->clone(lookup);
    auto* list = dynamic_cast<ug_combobox*>(copy.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->lowest(), -1);
    EXPECT_EQ(list->highest(), 15);
    EXPECT_EQ(list->current(), 15);
    EXPECT_TRUE(list->has_flag(UGF_NEVER_SUSPEND));
    // Called on the copy directly, without an engine. Program 0 holds 3 in the document, so
    // getting 3 shows that the copy kept the link to the document's values.
    list->on_patch_change(0, false);
    EXPECT_EQ(list->current(), 3);
}

}  // namespace
