// Panel-control units on a running engine: filing by "MIDI Controller ID" (clamped), 7-bit,
// 14-bit, NRPN and RPN controller sequences reaching exactly the right controls with exact
// values, program-change recall and "Ignore Program Change", panel notifications, the moves
// sent back out as controller messages, and the parameter-mirroring unit's averaging.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/helpers.h"
#include "engine/midi_automation.h"
#include "engine/test_units.h"
#include "engine/ug_control.h"
#include "engine/ug_control_plugs.h"
#include "platform/text_number.h"

namespace {

using engine_test::test_engine;

// Times in the tests are built from this: after one run of kBlock samples, a message at kBlock + 3
// lands on the fourth sample of the next block.
constexpr int kBlock = 64;
// The 14-bit value that counts as 1.0: 127 x 128, which is what a seven-bit 127 gives with an
// empty lower half. A seven-bit 100 becomes 100 x 128 = 12800, or 12800 / 16256 of full scale.
constexpr float kFullScale = 16256.0f;

// A slider-like control: one value 0..1 per program (the document side's storage), the current
// value, and a log of every change with the clock at which it took effect.
class test_slider : public ug_control {
public:
    // The comparison is exact, floats included, so expected values must be formed by the same
    // division the decoder's results match, such as 8064 / kFullScale, and not typed as rounded
    // decimals.
    struct change {
        sample_time time;
        float value;
        bool operator==(const change&) const = default;
    };
    // All programs start at 0, the same as value_, so a test has to store something else to tell a
    // recall from no recall by its value.
    std::array<float, 128> programs_{};
    int current_program_ = 0;
    float value_ = 0.0f;
    int reports_ = 0;
    std::vector<change> changes_;

    // Room for 256 changes is taken up front, so logging within that count does not reallocate
    // while the engine runs.
    test_slider() { changes_.reserve(256); }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_slider>();
    }
    // A program outside 0..127 leaves the current program selected, but its value is still
    // reloaded and logged. There is no test for an unchanged value here, so each recall adds an
    // entry, unlike set_normalised.
    void on_patch_change(int program, bool report) override {
        if (program >= 0 && program < 128) {
            current_program_ = program;
        }
        value_ = programs_[static_cast<size_t>(current_program_)];
        changes_.push_back({clock(), value_});
        if (report) {
            ++reports_;
        }
    }
    // An equal value returns false and leaves no log entry. A slider still at 0 that is sent 0
    // therefore logs nothing, which matters when a test expects a first entry of zero.
    bool set_normalised(float value) override {
        if (value == value_) {
            return false;
        }
        value_ = value;
        changes_.push_back({clock(), value_});
        return true;
    }
    float get_normalised() const override { return value_; }
    std::string get_value_text() const override { return vl::format_fixed(value_, 3); }
};

// A container as the controls see it: keeps the controller lists, reads one channel's
// controller messages the way the "MIDI Automator" does, and records what its "MIDI Automator
// Output" would send.
class automation_engine : public test_engine,
                          public ug_control_registry,
                          public midi_controller_sender {
public:
    // One encoded message, not one control move: a single move can add up to four of these with
    // the same time.
    struct sent {
        sample_time time;
        int controller;
        int value;
        bool operator==(const sent&) const = default;
    };

    automation_engine() : test_engine(kBlock) {}

    // ug_control_registry
    void register_control(ug_control* control) override { lists_.register_control(control); }
    // Needed for a controller id that changes while running; the control would otherwise stay in
    // the list of its old id.
    void reregister_control(ug_control* control) override { lists_.reregister_control(control); }
    // Sending needs both automation and an output. The NRPN number is passed along whatever the id
    // is, and encode_control_change settles whether it is used.
    void on_control_changed(sample_time time, ug_control* control) override {
        if (automation_ && has_output_) {
            send_control_change(time, control->get_controller_id(), control->get_nrpn(),
                                control->get_normalised());
        }
    }
    // midi_controller_sender
    void send_control_change(sample_time time, int id, int number, float value) override {
        // The messages of one move share its time, so their order in sent_ is what tells a
        // receiver to select a number before it gets the value.
        const control_change_messages out = encode_control_change(id, number, value);
        for (int i = 0; i < out.count; ++i) {
            sent_.push_back({time, out.messages[static_cast<size_t>(i)].controller,
                             out.messages[static_cast<size_t>(i)].value});
        }
    }

    // One controller message of the automator's channel at `time`.
    void controller(sample_time time, int number, int value) {
        // The decoder is fed even while automation is off, so its selections and kept halves stay
        // current; just the delivery is held back. Controllers that merely select an RPN or NRPN
        // give an empty result and deliver nothing.
        if (const auto dispatch = decoder_.on_controller(number, value)) {
            if (automation_) {
                lists_.dispatch_controller(time, dispatch->index, dispatch->rpn, dispatch->nrpn,
                                           dispatch->value);
            }
        }
    }

    // Values go in as text, so a test can store numbers outside the valid range. The tests call
    // this before start(), which puts the ids in place by the time the controls are filed.
    test_slider* slider(const char* id, const char* nrpn = "0", const char* ignore = "0") {
        auto* control = add<test_slider>();
        control->get_plug(ug_control::kControllerIdPlug)->SetValueFromText(id);
        control->get_plug(ug_control::kNrpnPlug)->SetValueFromText(nrpn);
        control->get_plug(ug_control::kIgnoreProgramChangePlug)->SetValueFromText(ignore);
        return control;
    }

    midi_controller_lists lists_;
    midi_automation_decoder decoder_;
    bool automation_ = true;
    bool has_output_ = true;
    std::vector<sent> sent_;
};

using changes = std::vector<test_slider::change>;

// --- filing ---------------------------------------------------------------------------------

TEST(ControlFiling, ControllerIdsAreClampedToTheControllerList) {
    // The stored text, the id the control reports after clamping, and the list it ends up in. Id
    // and list differ for 99 and 101, which keep their ids but are filed with controller 9, where
    // their data values arrive.
    struct row {
        const char* stored;
        int effective_id;
        int list;
    };
    const row rows[] = {
        {"-1", -1, -1},  {"0", 0, 0},     {"7", 7, 7},     {"9", 9, 9},
        {"98", 98, 98},  {"99", 99, 9},   {"101", 101, 9}, {"127", 127, 127},
        {"128", -1, -1}, {"200", -1, -1}, {"-5", -1, -1},  {"40000", -1, -1},
    };
    automation_engine engine;
    std::vector<test_slider*> controls;
    for (const row& r : rows) {
        controls.push_back(engine.slider(r.stored));
    }
    engine.start();
    for (size_t i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE(rows[i].stored);
        EXPECT_EQ(controls[i]->get_controller_id(), rows[i].effective_id);
        EXPECT_EQ(controls[i]->list_link().index, rows[i].list);
        // The list is worked out again from the clamped id, so the static mapping and the actual
        // filing are held to the same answer.
        EXPECT_EQ(midi_controller_lists::list_index_for(controls[i]->get_controller_id()),
                  rows[i].list);
    }
    EXPECT_EQ(engine.lists_.count(9), 3);  // 9, 99 and 101
    // Seven of the twelve controls are filed: 0, 7, 9, 98, 99, 101 and 127. The other five end up
    // with id -1 and appear in no list, and the total also shows that no control is counted twice.
    int filed = 0;
    for (int i = 0; i < midi_controller_lists::kListCount; ++i) {
        filed += engine.lists_.count(i);
    }
    EXPECT_EQ(filed, 7);
    // Out-of-range list indexes reach nothing.
    EXPECT_EQ(engine.lists_.first(-1), nullptr);
    EXPECT_EQ(engine.lists_.first(128), nullptr);
    // Nothing is compared after this call; it has to return without touching a list that does not
    // exist.
    engine.lists_.dispatch_controller(0, 128, -1, -1, 1.0f);
}

// The range is 0 to 16255, so -3 is raised to 0 and 20000 lowered to 16255, which is 126 x 128 +
// 127. Unlike a bad controller id, a bad number is moved to the nearest limit and does not switch
// the control off.
TEST(ControlFiling, NrpnNumbersAreKeptWithinTheirRange) {
    automation_engine engine;
    auto* low = engine.slider("99", "-3");
    auto* high = engine.slider("99", "20000");
    auto* fine = engine.slider("99", "300");
    engine.start();
    EXPECT_EQ(low->get_nrpn(), 0);
    EXPECT_EQ(high->get_nrpn(), 16255);
    EXPECT_EQ(fine->get_nrpn(), 300);
}

TEST(ControlFiling, ListsKeepFilingOrderAndControlsLeaveWhenDeleted) {
    test_engine engine(kBlock);
    midi_controller_lists lists;
    // The test owns the controls itself so that it can delete one in the middle. Being declared
    // last they are destroyed first, while the lists and the engine still exist.
    std::vector<std::unique_ptr<test_slider>> controls;
    for (int i = 0; i < 3; ++i) {
        auto control = std::make_unique<test_slider>();
        // These controls are not added to the engine, so the test gives them their master and
        // makes the plugs whose holders are written below.
        control->set_audio_master(&engine.master());
        control->create_plugs_from_pins();
        controls.push_back(std::move(control));
    }
    // Ids straight into the holders, as a project's values arrive at open.
    for (auto& control : controls) {
        *static_cast<int16_t*>(control->get_plug(ug_control::kControllerIdPlug)->holder()) = 7;
        // The id has to be in the holder before this call, because it decides which list the
        // control joins.
        lists.register_control(control.get());
    }
    ASSERT_EQ(lists.count(7), 3);
    EXPECT_EQ(lists.first(7), controls[0].get());
    EXPECT_EQ(midi_controller_lists::next(controls[0].get()), controls[1].get());

    // Re-filing moves a control to the end of its (new) list.
    lists.reregister_control(controls[0].get());
    // The order goes from 0, 1, 2 to 1, 2, 0. Deleting control 2 then leaves 1, 0, removing
    // control 1 leaves 0, and clearing leaves nothing.
    EXPECT_EQ(lists.first(7), controls[1].get());
    EXPECT_EQ(midi_controller_lists::next(controls[2].get()), controls[0].get());

    controls[2].reset();  // a control that goes takes itself out
    EXPECT_EQ(lists.count(7), 2);
    EXPECT_EQ(midi_controller_lists::next(controls[1].get()), controls[0].get());

    lists.remove_control(controls[1].get());
    EXPECT_EQ(lists.count(7), 1);
    // Removal resets the link inside the control as well, so a control that lives on does not
    // still claim a place in a list.
    EXPECT_EQ(controls[1]->list_link().index, -1);
    lists.clear();
    EXPECT_EQ(lists.count(7), 0);
    // Clearing has to unlink the members too: this control is deleted later and must not try to
    // take itself out of a list it has already left.
    EXPECT_EQ(controls[0]->list_link().lists, nullptr);
}

TEST(ControlFiling, ChangingTheControllerIdWhileRunningMovesTheControl) {
    automation_engine engine;
    auto* control = engine.slider("7");
    engine.start();
    engine.run(kBlock);
    ASSERT_EQ(engine.lists_.count(7), 1);

    // The panel side changes the plug; the value reaches the unit at the next block.
    ASSERT_TRUE(control->get_plug(ug_control::kControllerIdPlug)->SetValueFromText("10"));
    engine.run(kBlock);
    EXPECT_EQ(control->get_controller_id(), 10);
    EXPECT_EQ(engine.lists_.count(7), 0);
    EXPECT_EQ(engine.lists_.count(10), 1);

    // Controller 7 now finds an empty list, so its message leaves no trace. The one for controller
    // 10 gives 64 x 128 = 8192, and being the single entry it proves the control is in the new
    // list alone.
    engine.controller(2 * kBlock + 5, 7, 100);
    engine.controller(2 * kBlock + 9, 10, 64);
    engine.run(kBlock);
    EXPECT_EQ(control->changes_, (changes{{2 * kBlock + 9, 8192 / kFullScale}}));
}

// --- controller values ----------------------------------------------------------------------

TEST(ControlAutomation, SevenBitControllersReachTheirControlsAtTheirSample) {
    // All messages are handed over before the engine runs, and one call then covers two blocks.
    // The log must still show the exact samples, including kBlock + 3 = 67 in the second block.
    automation_engine engine;
    auto* volume = engine.slider("7");
    auto* hold = engine.slider("64");
    auto* none = engine.slider("-1");
    engine.start();
    engine.controller(10, 7, 100);
    engine.controller(20, 64, 127);
    engine.controller(30, 64, 0);
    engine.controller(kBlock + 3, 7, 127);
    engine.run(2 * kBlock);
    EXPECT_EQ(volume->changes_, (changes{{10, 12800 / kFullScale}, {kBlock + 3, 1.0f}}));
    EXPECT_EQ(hold->changes_, (changes{{20, 1.0f}, {30, 0.0f}}));
    // Id -1 puts this control in no list, so it stays untouched although two controllers were
    // active around it.
    EXPECT_TRUE(none->changes_.empty());
}

TEST(ControlAutomation, FourteenBitPairsFormOneValue) {
    // Controllers 0 to 31 carry upper halves and the number 32 higher carries the lower half: 39
    // belongs to 7 and 34 to 2. A half takes effect as it arrives, combined with whatever the
    // other half last held, zero at first.
    automation_engine engine;
    auto* volume = engine.slider("7");
    auto* breath = engine.slider("2");
    engine.start();
    engine.controller(4, 7, 63);    // upper half: 63 x 128 = 8064
    engine.controller(5, 39, 64);   // lower half: 8128 = exactly half of 16256
    engine.controller(6, 34, 5);    // lower half first: 5
    engine.controller(7, 2, 1);     // then upper: 128 + 5 = 133
    engine.controller(8, 39, 127);  // 8064 + 127 = 8191
    engine.controller(9, 7, 127);   // 16383, limited to full scale
    engine.run(kBlock);
    EXPECT_EQ(volume->changes_,
              (changes{{4, 8064 / kFullScale}, {5, 0.5f}, {8, 8191 / kFullScale}, {9, 1.0f}}));
    EXPECT_EQ(breath->changes_, (changes{{6, 5 / kFullScale}, {7, 133 / kFullScale}}));
    // The decoder keeps the full 127 x 128 + 127 = 16383; the limit to full scale applies to the
    // value it dispatches, not to what it stores.
    EXPECT_EQ(engine.decoder_.fourteen_bit_value(7), 16383);
}

TEST(ControlAutomation, NrpnValuesReachOnlyTheSelectedNumber) {
    // Controller 99 carries the upper and 98 the lower half of the number, and values follow on 9
    // and 41. All three controls share list 9, so the number decides between the first two while
    // the third, with id 9, takes everything.
    automation_engine engine;
    auto* first = engine.slider("99", "130");  // 1 x 128 + 2
    auto* second = engine.slider("99", "131");
    auto* data_entry = engine.slider("9");  // takes every controller-9 value
    engine.start();
    engine.controller(10, 99, 1);
    engine.controller(11, 98, 2);
    engine.controller(12, 9, 64);  // 8192
    engine.controller(13, 41, 3);  // 8195
    engine.controller(20, 98, 3);  // NRPN 131
    // Selecting another number does not reset the value: 41 last brought 3, so an upper half of 10
    // gives 10 x 128 + 3 = 1283 for NRPN 131.
    engine.controller(21, 9, 10);  // 1280 + the kept lower half 3
    engine.run(kBlock);
    EXPECT_EQ(first->changes_, (changes{{12, 8192 / kFullScale}, {13, 8195 / kFullScale}}));
    EXPECT_EQ(second->changes_, (changes{{21, 1283 / kFullScale}}));
    EXPECT_EQ(data_entry->changes_,
              (changes{{12, 8192 / kFullScale}, {13, 8195 / kFullScale}, {21, 1283 / kFullScale}}));
}

TEST(ControlAutomation, RpnSelectionDeselectsNrpnAndNeedsBothHalves) {
    automation_engine engine;
    auto* bend_range = engine.slider("101", "0");  // RPN 0
    // This control is here to catch the value that arrives between the two selection messages.
    // With the upper half at 0 and the lower still at 127 the selected number is 0 x 128 + 127.
    auto* rpn_127 = engine.slider("101", "127");
    auto* nrpn_zero = engine.slider("99", "0");
    engine.start();
    engine.controller(10, 99, 0);
    engine.controller(11, 98, 0);   // NRPN 0
    engine.controller(12, 9, 1);    // 128 to the NRPN-0 control
    engine.controller(20, 101, 0);  // upper half only: the lower half still holds 127
    engine.controller(21, 9, 2);    // 256 to RPN 127
    engine.controller(30, 100, 0);  // RPN 0
    engine.controller(31, 9, 3);    // 384 to RPN 0
    engine.run(kBlock);
    // The NRPN control has one entry: the values at 21 and 31 pass it by because the first RPN
    // message already dropped the NRPN selection.
    EXPECT_EQ(nrpn_zero->changes_, (changes{{12, 128 / kFullScale}}));
    EXPECT_EQ(rpn_127->changes_, (changes{{21, 256 / kFullScale}}));
    EXPECT_EQ(bend_range->changes_, (changes{{31, 384 / kFullScale}}));
    EXPECT_EQ(engine.decoder_.rpn(), 0);
    EXPECT_EQ(engine.decoder_.nrpn(), -1);
}

TEST(ControlAutomation, WithAutomationOffNothingArrivesAndNothingIsSent) {
    automation_engine engine;
    engine.automation_ = false;
    auto* volume = engine.slider("7");
    volume->programs_[3] = 0.5f;
    engine.start();
    engine.controller(10, 7, 100);
    // A recall goes straight to the control and not through the controller lists, so it works with
    // automation off. It also tries to report its change, which on_control_changed must hold back.
    volume->queue_program_change(20, 3);
    engine.run(kBlock);
    EXPECT_EQ(volume->changes_, (changes{{20, 0.5f}}));
    EXPECT_TRUE(engine.sent_.empty());
}

TEST(MidiAutomationDecoder, SelectionControllersDispatchNothing) {
    midi_automation_decoder decoder;
    EXPECT_EQ(decoder.rpn(), -1);
    EXPECT_EQ(decoder.nrpn(), -1);
    // The order matters: the RPN pair comes last and so wins. Run the other way round, the NRPN
    // would be left selected and the RPN would be none.
    for (int c : {98, 99, 100, 101}) {
        EXPECT_FALSE(decoder.on_controller(c, 5).has_value()) << c;
    }
    // 99 = 5 after 98 = 5 gives 645; the later 100/101 pair leaves RPN 645 and NRPN none.
    EXPECT_EQ(decoder.rpn(), 645);
    EXPECT_EQ(decoder.nrpn(), -1);
    const auto sustain = decoder.on_controller(64, 127);
    ASSERT_TRUE(sustain.has_value());
    EXPECT_EQ(sustain->index, 64);
    EXPECT_EQ(sustain->value, 1.0f);
    // The current selection travels with a dispatch even for controller 64, which has nothing to
    // do with it, so the receiving side must know when to look at it.
    EXPECT_EQ(sustain->rpn, 645);
    // Data bytes are taken as their low seven bits.
    const auto masked = decoder.on_controller(74 | 0x80, 0xFF);
    // 74 | 0x80 is 202, whose low seven bits are 74 again, and 0xFF becomes 127. Without the
    // masking the index would lie beyond the last list.
    ASSERT_TRUE(masked.has_value());
    EXPECT_EQ(masked->index, 74);
    EXPECT_EQ(masked->value, 1.0f);
}

// --- programs and the panel -----------------------------------------------------------------

TEST(ControlPrograms, ProgramChangeRecallsEachProgramsValueUnlessIgnored) {
    automation_engine engine;
    auto* follows = engine.slider("7");
    auto* keeps = engine.slider("74", "0", "1");
    // The two controls store opposite values, so if the second one did follow a program it would
    // show: program 5 would bring 1 - 5 / 127.
    for (int p = 0; p < 128; ++p) {
        follows->programs_[static_cast<size_t>(p)] = p / 127.0f;
        keeps->programs_[static_cast<size_t>(p)] = 1.0f - p / 127.0f;
    }
    engine.start();
    // One block passes first, so the program changes below lie inside the second block and any
    // entry from the start would already be in the log.
    engine.run(kBlock);
    for (test_slider* control : {follows, keeps}) {
        control->queue_program_change(kBlock + 10, 5);
        control->queue_program_change(kBlock + 40, 100);
    }
    engine.run(kBlock);
    EXPECT_TRUE(keeps->ignores_program_change());
    EXPECT_EQ(follows->changes_, (changes{{kBlock + 10, 5 / 127.0f}, {kBlock + 40, 100 / 127.0f}}));
    EXPECT_EQ(follows->current_program_, 100);
    EXPECT_TRUE(keeps->changes_.empty());
    // The untouched starting value; program 100 would have brought about 0.21.
    EXPECT_EQ(keeps->value_, 0.0f);
    // Only the control that changed is sent out, at the program change's sample.
    const int v5 = normalised_to_midi14(5 / 127.0f);
    // The 14-bit values come from the engine's own conversion, so the test does not depend on how
    // p / 127 rounds. The upper half is the value shifted right by seven bits, the lower half the
    // remaining seven.
    const int v100 = normalised_to_midi14(100 / 127.0f);
    using sent = automation_engine::sent;
    EXPECT_EQ(engine.sent_, (std::vector<sent>{{kBlock + 10, 7, v5 >> 7},
                                               {kBlock + 10, 39, v5 & 0x7F},
                                               {kBlock + 40, 7, v100 >> 7},
                                               {kBlock + 40, 39, v100 & 0x7F}}));
}

TEST(ControlPrograms, PanelNotificationsRecallTheCurrentValue) {
    automation_engine engine;
    auto* control = engine.slider("99", "300");
    engine.start();
    engine.run(kBlock);
    // The control must be asleep here, as this shows that a notification also gets through to a
    // unit that is not being run.
    ASSERT_TRUE(control->is_sleeping());

    // The panel stores a new value for the current program and tells the unit (code 1).
    control->programs_[0] = 0.5f;
    control->post_ui_notify(ug_control::kNotifyRecallAndReport, 0);
    // The notification carries no time of its own. It takes effect at the start of the next block,
    // which is sample 64 here, and the messages sent out bear the same time.
    engine.run(kBlock);
    EXPECT_EQ(control->changes_, (changes{{kBlock, 0.5f}}));
    EXPECT_EQ(control->reports_, 1);
    EXPECT_EQ(control->get_value_text(), "0.500");
    // NRPN 300 = 2 x 128 + 44; 0.5 = 8128 = 63 x 128 + 64 on controllers 9 and 41.
    using sent = automation_engine::sent;
    EXPECT_EQ(
        engine.sent_,
        (std::vector<sent>{{kBlock, 99, 2}, {kBlock, 98, 44}, {kBlock, 9, 63}, {kBlock, 41, 64}}));

    // Code 2 recalls without reporting and sends nothing.
    control->programs_[0] = 0.25f;
    control->post_ui_notify(ug_control::kNotifyRecall, 0);
    engine.run(kBlock);
    EXPECT_EQ(control->changes_.back(), (test_slider::change{2 * kBlock, 0.25f}));
    EXPECT_EQ(control->reports_, 1);
    EXPECT_EQ(engine.sent_.size(), 4u);

    // Without an automator output nothing goes out.
    engine.has_output_ = false;
    control->post_ui_notify(ug_control::kNotifyRecallAndReport, 0);
    engine.run(kBlock);
    // The second report proves that the notification did arrive, so the unchanged count of sent
    // messages comes from the absent output and not from a lost recall.
    EXPECT_EQ(control->reports_, 2);
    EXPECT_EQ(engine.sent_.size(), 4u);
}

// --- sending --------------------------------------------------------------------------------

TEST(ControlSending, ValuesBecomeControllerMessages) {
    // The expected pairs hold controller and value in sending order, because a receiver needs the
    // number selected before the value comes.
    struct row {
        int id;
        int number;
        float value;
        std::vector<std::pair<int, int>> expected;
    };
    // At 0.5 the value is 8128 = 63 x 128 + 64. Id 7 has a lower half, so it sends both parts; id
    // 74 has none and sends 63 alone. Ids 99 and 101 first send the two halves of their number and
    // then the value on 9 and 41. Ids -1 and 128 send nothing.
    const std::vector<row> rows = {
        {7, 0, 0.5f, {{7, 63}, {39, 64}}},
        {74, 0, 0.5f, {{74, 63}}},
        {0, 0, 1.0f, {{0, 127}, {32, 0}}},
        {31, 0, 0.25f, {{31, 31}, {63, 96}}},  // 4064 = 31 x 128 + 96
        {99, 300, 0.5f, {{99, 2}, {98, 44}, {9, 63}, {41, 64}}},
        {101, 0, 1.0f, {{101, 0}, {100, 0}, {9, 127}, {41, 0}}},
        {64, 0, 2.0f, {{64, 127}}},  // beyond full scale: full scale
        {64, 0, -1.0f, {{64, 0}}},
        {-1, 0, 0.5f, {}},
        {128, 0, 0.5f, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.id);
        const control_change_messages out = encode_control_change(r.id, r.number, r.value);
        std::vector<std::pair<int, int>> got;
        for (int i = 0; i < out.count; ++i) {
            got.emplace_back(out.messages[static_cast<size_t>(i)].controller,
                             out.messages[static_cast<size_t>(i)].value);
        }
        EXPECT_EQ(got, r.expected);
    }
}

TEST(ControlUnit, PlugsAndDefaults) {
    struct pin {
        const char* name;
        int direction;
        int type;
        const char* default_text;
        uint32_t flags;
    };
    const pin expected[] = {
        {"Channel", DR_IN, DT_ENUM, "0", 0x103},
        {"MIDI In", DR_IN, DT_MIDI, "0", 0x100},
        {"MIDI Out", DR_OUT, DT_MIDI, "", 0x100},
        {"MIDI Controller ID", DR_PARAMETER, DT_ENUM, "-1", 0x1},
        {"Ignore Program Change", DR_PARAMETER, DT_BOOL, "0", 0},
        {"MIDI NRPN", DR_PARAMETER, DT_ENUM, "0", 0},
    };
    // The control stands alone, with no engine or container, so the values read at the end are its
    // defaults.
    test_slider control;
    std::vector<InterfaceObject> pins;
    control.describe_plugs(pins);
    // Stops the test on a different count, since the loop below indexes the expected rows by the
    // number of pins found.
    ASSERT_EQ(pins.size(), 6u);
    for (size_t i = 0; i < pins.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(pins[i].Name(), expected[i].name);
        EXPECT_EQ(pins[i].Direction(), expected[i].direction);
        EXPECT_EQ(pins[i].Datatype(), expected[i].type);
        EXPECT_EQ(pins[i].DefaultText(), expected[i].default_text);
        EXPECT_EQ(pins[i].Flags(), expected[i].flags);
    }
    EXPECT_EQ(pins[0].ChoiceText(), "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
    EXPECT_EQ(pins[3].ChoiceText(), kMidiControllerIdList);
    EXPECT_EQ(pins[5].ChoiceText(), "range 0,16255");
    EXPECT_EQ(pins[4].Description(),
              "Prevents this control responding to patch changes from 'Patch Select' module");
    // The effective settings have to agree with the default texts above: no controller, number 0,
    // and program changes followed.
    EXPECT_EQ(control.get_controller_id(), -1);
    EXPECT_EQ(control.get_nrpn(), 0);
    EXPECT_FALSE(control.ignores_program_change());
    // The control does no work per sample; the events it receives drive it, so it can sleep
    // between them.
    EXPECT_EQ(control.current_process_routine(),
              static_cast<ug_base::process_routine>(&ug_base::process_idle));
    // A control outside any container that keeps the lists files nowhere and reports nowhere.
    EXPECT_EQ(control.registry(), nullptr);
}

// --- parameter mirroring --------------------------------------------------------------------

// The document module of "Control Plugs": its plug list and the texts the unit posts.
class plugs_module : public engine_test::test_module_link, public control_plugs_text_target {
public:
    std::vector<std::pair<int, std::string>> texts_;
    // The text is copied because a string_view does not keep the characters alive after the call.
    void PostText(int plug_index, std::string_view text) override {
        texts_.emplace_back(plug_index, std::string(text));
    }
};

// All plugs made here refer to pin 0, so they differ in direction and type alone. Their position
// in the module's list becomes the plug index on the unit, as the wiring in the tests relies on.
ug_document_plug document_plug(int direction, int type) {
    ug_document_plug plug;
    plug.pin_index = 0;
    plug.direction = direction;
    plug.data_type = type;
    return plug;
}

// The module's plug list must be filled in before this call, since setup_plugs makes the unit's
// plugs from it. The wires can be made only afterwards.
ug_control_plugs* add_control_plugs(test_engine& engine, plugs_module& module) {
    auto* unit = engine.add<ug_control_plugs>();  // the dynamic pin makes no plugs by itself
    unit->setup_plugs(&module, &engine.master());
    module.unit_ = unit;
    return unit;
}

TEST(ControlPlugs, AverageConvergesAndRefreshesStopOnceItHolds) {
    test_engine engine(kBlock);
    plugs_module module;
    module.plugs_ = {document_plug(DR_OUT, DT_AUDIO), document_plug(DR_IN, DT_AUDIO)};
    auto* source = engine.add<engine_test::test_source>();
    source->held_ = 0.5f;
    ug_control_plugs* unit = add_control_plugs(engine, module);
    ASSERT_EQ(unit->plug_count(), 2);
    test_engine::wire(source, 0, unit, 1);
    engine.start();
    // Just the audio input gets an averaging entry, not the output. Entries are counted separately
    // from plugs, so entry 0 stands for plug 1.
    ASSERT_EQ(unit->entry_count(), 1u);
    EXPECT_EQ(unit->plug_index_of_entry(0), 1);

    // Checks every tenth of a second (4410 samples at 44.1 kHz).
    const int interval = 4410;
    // The first interval must pass without a request; the twenty that follow are the ones
    // recorded. An interval is not a whole number of blocks, as 4410 / 64 is about 68.9.
    engine.run(interval);
    EXPECT_EQ(module.refresh_requests_, 0);
    std::vector<int> requests;
    for (int check = 1; check <= 20; ++check) {
        engine.run(interval);
        // The list holds running totals, not requests per check, so the comparisons below work on
        // differences.
        requests.push_back(module.refresh_requests_);
    }
    // Single-precision averaging settles within a few millionths of the input.
    EXPECT_NEAR(unit->average(0), 0.5f, 5e-6);
    // The tolerance is wider than for the average because a move below 0.00001 is not reported:
    // that much lag plus the 0.000005 allowed above still stays under 0.00002.
    EXPECT_NEAR(unit->reported_value(0), 0.5f, 2e-5);
    // Each check that saw a move of 0.00001 or more asked once; then they stop.
    EXPECT_GE(requests.front(), 1);
    // Equal totals at the tenth and the last check mean that no request was made in the final ten
    // intervals.
    EXPECT_EQ(requests[9], requests.back());
    for (size_t i = 1; i < requests.size(); ++i) {
        EXPECT_LE(requests[i] - requests[i - 1], 1);
    }
    // The document side takes the changed value once.
    std::vector<std::pair<int, float>> taken;
    // The callback gets the plug index, 1, and not the entry index. Taking a value also clears its
    // changed mark, so the second call below finds nothing.
    unit->take_changed_values([&](int plug, float value) { taken.emplace_back(plug, value); });
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].first, 1);
    EXPECT_EQ(taken[0].second, unit->reported_value(0));
    taken.clear();
    unit->take_changed_values([&](int plug, float value) { taken.emplace_back(plug, value); });
    EXPECT_TRUE(taken.empty());
}

TEST(ControlPlugs, LongEngineBlocksAverageToTheMeanInsteadOfDiverging) {
    test_engine engine(2003);  // a prime host block keeps its size
    // Without a block longer than the averaging length this test would not reach the case it is
    // for, so that is checked first.
    ASSERT_GT(engine.master().BlockSize(), ug_control_plugs::kAveragingSamples);
    plugs_module module;
    module.plugs_ = {document_plug(DR_OUT, DT_AUDIO), document_plug(DR_IN, DT_AUDIO)};
    auto* source = engine.add<engine_test::test_source>();
    source->held_ = 0.5f;
    ug_control_plugs* unit = add_control_plugs(engine, module);
    test_engine::wire(source, 0, unit, 1);
    engine.start();
    for (int block = 0; block < 8; ++block) {
        engine.run(engine.master().BlockSize());
        // The average must be exact from the first block on. Moving it by block size /
        // kAveragingSamples of the remaining gap would overshoot here, since that ratio is above
        // 1, and with a ratio above 2 the error would grow from block to block.
        ASSERT_EQ(unit->average(0), 0.5f) << block;
    }
}

TEST(ControlPlugs, TextsGoToTheDocumentModuleAndInputsAskForRefresh) {
    test_engine engine(kBlock);
    plugs_module module;
    module.plugs_ = {document_plug(DR_OUT, DT_AUDIO), document_plug(DR_IN, DT_TEXT),
                     document_plug(DR_IN, DT_ENUM)};
    auto* values = engine.add<engine_test::test_value_source>();
    ug_control_plugs* unit = add_control_plugs(engine, module);
    test_engine::wire(values, 4, unit, 1);  // "Text"
    test_engine::wire(values, 0, unit, 2);  // "Choice"
    engine.start();
    engine.run(kBlock);
    // Neither a text nor an enum input is averaged, so there are no entries although two inputs
    // are wired.
    EXPECT_EQ(unit->entry_count(), 0u);
    // At open both inputs looked at their sources once.
    EXPECT_EQ(module.texts_, (std::vector<std::pair<int, std::string>>{{1, ""}}));
    // One request per input. The count is kept so that the later check measures just what the two
    // changes add.
    const int after_open = module.refresh_requests_;
    EXPECT_EQ(after_open, 2);

    // The value is stored before the change is announced, because the unit looks at the source
    // when the change reaches it. The clock is at kBlock, so both times fall in the next block.
    values->text_ = "hello";
    values->get_plug(4)->TransmitState(kBlock + 7, ST_ONE_OFF);
    values->choice_ = 2;
    values->get_plug(0)->TransmitState(kBlock + 9, ST_ONE_OFF);
    engine.run(kBlock);
    // The enum change adds no text, and the text change adds one entry, but both inputs ask for a
    // refresh, which makes the two extra requests below.
    EXPECT_EQ(module.texts_, (std::vector<std::pair<int, std::string>>{{1, ""}, {1, "hello"}}));
    EXPECT_EQ(module.refresh_requests_, after_open + 2);
}

}  // namespace
