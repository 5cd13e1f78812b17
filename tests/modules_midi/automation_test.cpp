// "MIDI Automator" and "MIDI Automator Output": controller messages move panel controls, and
// control moves go out as controller messages.
#include <gtest/gtest.h>

#include <bit>

#include "engine/ug_control.h"
#include "midi_family_rig.h"
#include "modules/control/midi/ug_midi_automator.h"
#include "modules/control/midi/ug_midi_automator_out.h"

namespace {

using midi_family::msg;
using midi_family::rig;

// A panel control that records the values automation gives it.
class recording_control : public ug_control {
public:
    // The time is the control's own clock at the moment of the call, which lets tests check when a
    // value arrived as well as what it was.
    struct taken {
        sample_time time;
        float value;
    };
    std::vector<taken> taken_;
    float value_ = 0.0f;

    recording_control() { taken_.reserve(64); }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<recording_control>();
    }
    // Keeps the value as well as logging it, so get_normalised() answers the latest one. Tests
    // that play the user's part write value_ directly and leave the log untouched.
    bool set_normalised(float value) override {
        taken_.push_back({clock(), value});
        value_ = value;
        return true;
    }
    float get_normalised() const override { return value_; }
    // Writes straight into the storage of the two input plugs, as a saved setting would, so it
    // needs plugs that already exist; add() creates them.
    void assign(int controller_id, int nrpn) {
        *static_cast<int16_t*>(get_plug(kControllerIdPlug)->holder()) =
            static_cast<int16_t>(controller_id);
        *static_cast<int16_t*>(get_plug(kNrpnPlug)->holder()) = static_cast<int16_t>(nrpn);
    }
};

// Puts both directions in one engine: messages from midi_ go through the automator to the
// controls, and control moves leave through output_ to probe_.
struct automation_rig : rig {
    midi_test::midi_source* midi_ = nullptr;
    ug_midi_automator* automator_ = nullptr;
    ug_midi_automator_out* output_ = nullptr;
    midi_test::midi_probe* probe_ = nullptr;

    explicit automation_rig(int16_t channel = 0) {
        midi_ = add<midi_test::midi_source>();
        automator_ = add<ug_midi_automator>();
        output_ = add<ug_midi_automator_out>();
        probe_ = add<midi_test::midi_probe>();
        midi_test::wire(midi_, 0, automator_, ug_midi_automator::kMidiInPin);
        // The channel counts from 0: with 0 the automator takes status 0xB0 and ignores 0xB1, and
        // with 3 messages go out as 0xB3.
        auto* chan = add<midi_test::enum_source>(channel);
        midi_test::wire(chan, 0, automator_, ug_midi_automator::kChannelPin);
        midi_test::wire(output_, ug_midi_automator_out::kMidiOutPlug, probe_, 0);
        // The output unit is tied to the automator, and the root container is given both, because
        // the tests report control moves through the root. Automation is then switched on; a test
        // that wants it off does so before start().
        output_->set_automator(automator_);
        root_->set_midi_automator(automator_, output_);
        root_->set_midi_automation(true);
    }
    // Tests call this before start(), so the control has its numbers when the engine is built.
    recording_control* control(int controller_id, int nrpn = 0) {
        auto* c = add<recording_control>();
        c->assign(controller_id, nrpn);
        return c;
    }
};

// Values are scaled by 127 x 128 = 16256. Controller 7 at 100 gives 12800, and the 64 sent on
// controller 39 (7 + 32) is added to that stored upper half, giving 12864.
TEST(MidiAutomator, ControllerValuesReachTheControlsFiledUnderThem) {
    automation_rig r;
    auto* sustain = r.control(64);
    auto* volume = r.control(7);
    auto* other = r.control(10);
    r.start();
    r.midi_->send(100, msg(0xB0, 64, 127));
    r.midi_->send(200, msg(0xB0, 64, 0));
    r.midi_->send(300, msg(0xB0, 7, 100));
    r.midi_->send(400, msg(0xB0, 39, 64));  // lower half of controller 7
    r.midi_->send(500, msg(0xB1, 7, 1));    // another channel
    r.midi_->send(600, msg(0x90, 7, 1));    // not a controller
    r.run_until(1024);
    // A fatal check, because the lines below index the list.
    ASSERT_EQ(sustain->taken_.size(), 2u);
    EXPECT_EQ(sustain->taken_[0].time, 100);
    EXPECT_FLOAT_EQ(sustain->taken_[0].value, 1.0f);
    EXPECT_EQ(sustain->taken_[1].time, 200);
    EXPECT_FLOAT_EQ(sustain->taken_[1].value, 0.0f);
    ASSERT_EQ(volume->taken_.size(), 2u);
    EXPECT_FLOAT_EQ(volume->taken_[0].value, 12800.0f / 16256.0f);
    EXPECT_FLOAT_EQ(volume->taken_[1].value, 12864.0f / 16256.0f);
    EXPECT_TRUE(other->taken_.empty());
    EXPECT_TRUE(r.automator_->is_sleeping());
}

// Controllers 99 and 98 select the number: 1 x 128 + 2 = 130. Selecting moves nothing; the value
// follows on controller 9, hence the expected time of 110. The control filed under 101 has the
// same number but must stay still.
TEST(MidiAutomator, NrpnValuesReachOnlyTheControlOfThatNumber) {
    automation_rig r;
    auto* match = r.control(99, 130);
    auto* miss = r.control(99, 131);
    auto* rpn = r.control(101, 130);
    r.start();
    r.midi_->send(100, msg(0xB0, 99, 1));
    r.midi_->send(100, msg(0xB0, 98, 2));
    r.midi_->send(110, msg(0xB0, 9, 64));
    r.run_until(256);
    ASSERT_EQ(match->taken_.size(), 1u);
    EXPECT_EQ(match->taken_[0].time, 110);
    EXPECT_FLOAT_EQ(match->taken_[0].value, 64.0f * 128.0f / 16256.0f);
    EXPECT_TRUE(miss->taken_.empty());
    EXPECT_TRUE(rpn->taken_.empty());
}

TEST(MidiAutomator, AutomationOffDeliversNothing) {
    automation_rig r;
    auto* sustain = r.control(64);
    r.root_->set_midi_automation(false);
    r.start();
    r.midi_->send(100, msg(0xB0, 64, 127));
    r.run_until(256);
    EXPECT_TRUE(sustain->taken_.empty());
}

// Half of 16256 is 8128, which splits into 63 and 64. Number 300 splits into 2 x 128 + 44, sent
// ahead of its value so that a receiver knows the target first.
TEST(MidiAutomatorOutput, ControlMovesBecomeControllerMessages) {
    automation_rig r(3);  // MIDI channel 4
    auto* volume = r.control(7);
    auto* brightness = r.control(74);
    auto* nrpn = r.control(99, 300);
    r.start();
    r.run_until(64);
    // The values are set before the moves are reported, since the report passes just a time and a
    // control.
    volume->value_ = 0.5f;
    brightness->value_ = 0.5f;
    nrpn->value_ = 0.5f;
    r.root_->on_control_changed(100, volume);
    r.root_->on_control_changed(200, brightness);
    r.root_->on_control_changed(300, nrpn);
    r.root_->on_control_changed(250, volume);          // earlier than the last one sent: dropped
    // Its time equals the last one sent, so lateness is not what stops it; the controller number
    // -1 is.
    r.output_->send_control_change(300, -1, 0, 1.0f);  // no controller: nothing
    r.run_until(512);
    const std::vector<uint32_t> expected = {
        msg(0xB3, 7, 63),  msg(0xB3, 39, 64),  // 8128 = 63 x 128 + 64
        msg(0xB3, 74, 63),                     // no lower half above 31
        msg(0xB3, 99, 2),  msg(0xB3, 98, 44), msg(0xB3, 9, 63), msg(0xB3, 41, 64),  // 300
    };
    EXPECT_EQ(r.probe_->messages(), expected);
    const sample_time times[] = {100, 100, 200, 300, 300, 300, 300};
    // The comparison above does not end the test on failure, so the loop is bounded by both
    // lengths.
    for (size_t i = 0; i < r.probe_->received_.size() && i < 7; ++i) {
        EXPECT_EQ(r.probe_->received_[i].time, times[i]) << i;
    }
    // The dropped change at 250 has not pulled this back.
    EXPECT_EQ(r.output_->last_sent_time(), 300);
    // A change stamped before the unit's clock is dropped too.
    r.root_->on_control_changed(400, volume);
    // The clock stood at 512 when the change for 400 was reported, so the count stays at seven.
    r.run_until(600);
    EXPECT_EQ(r.probe_->received_.size(), 7u);
}

// The last sent time doubles as evidence here: it stays 0 because the change was discarded before
// being recorded as sent.
TEST(MidiAutomatorOutput, NothingGoesOutWithoutAWire) {
    rig r;
    auto* output = r.add<ug_midi_automator_out>();
    r.start();
    r.run_until(64);
    output->send_control_change(100, 7, 0, 0.5f);
    EXPECT_EQ(output->last_sent_time(), 0);
}

}  // namespace
