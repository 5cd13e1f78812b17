// The container's IO module (owner of the parameter plugs, asleep otherwise), the pins of the
// container and IO module units, and the two-threshold gate detector.
#include <gtest/gtest.h>

#include <vector>

#include "container_test_units.h"
#include "engine/gate_hysteresis.h"
#include "engine/midi_automation.h"
#include "engine/ug_control.h"
#include "engine/ug_io_mod.h"
#include "engine/uparameter.h"
#include "tests/engine/pin_table.h"

namespace {

using namespace container_test;

// Records the value of its choice input with the time and state of each change.
class choice_listener : public ug_base {
public:
    struct seen {
        sample_time time;
        int16_t value;
        state_type state;
    };
    int16_t choice_ = 0;
    std::vector<seen> seen_;

    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&choice_, "Choice", DR_IN, DT_ENUM, "0", "A,B,C", 0, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<choice_listener>();
    }
    // The logged state is read from the destination plug rather than taken from the argument, and
    // choice_ is read during the call, so an entry shows what the unit itself could see when it
    // was told of the change.
    void on_plug_state_change(sample_time time, connector* wire, state_type) override {
        seen_.push_back({time, choice_, wire->to->state()});
    }
};

// The clock stands at 100 when the new value is set: one run of 64 samples, then one of 36. The
// value waits for the next run, whose first sample is 100, and the change is stamped with that
// sample although the run goes on to 164.
TEST(ContainerIoModule, AParameterSetWhileRunningArrivesAtTheNextBlock) {
    engine_rig rig;
    auto* box = rig.add<ug_container>(*rig.root_);
    auto* listener = rig.add<choice_listener>(*box);
    ASSERT_TRUE(listener->get_plug(0)->SetValueFromText("2"));
    ug_base* io = box->find_or_create_io_module();
    ASSERT_EQ(io->plug_count(), 1);
    EXPECT_NE(dynamic_cast<UParameter*>(io->get_plug(0)), nullptr);
    EXPECT_EQ(listener->choice_, 2);  // copied when wired

    rig.start();
    rig.run(64);
    EXPECT_TRUE(io->is_sleeping());
    ASSERT_EQ(listener->seen_.size(), 1u);
    EXPECT_EQ(listener->seen_[0].time, 0);
    EXPECT_EQ(listener->seen_[0].value, 2);

    rig.run(36);
    ASSERT_TRUE(listener->get_plug(0)->SetValueFromText("1"));
    EXPECT_EQ(listener->choice_, 2);  // not before the audio thread takes it
    rig.run(64);
    // Two entries in all: the value from the start and this change; the samples in between added
    // none. The assertion also stops the test before seen_[1] is read if the entry is absent.
    ASSERT_EQ(listener->seen_.size(), 2u);
    EXPECT_EQ(listener->seen_[1].time, 100);
    EXPECT_EQ(listener->seen_[1].value, 1);
    EXPECT_EQ(listener->seen_[1].state, ST_ONE_OFF);
    rig.run(64);
    EXPECT_TRUE(io->is_sleeping());
}

TEST(ContainerIoModule, PinsOfTheContainerAndItsIoModule) {
    const pin_test::pin_row container_pins[] = {
        {"Spare", DR_CONTAINER_IO, DT_AUDIO, "0", "", 0x4C, "Connection to a module inside"},
        {"Polyphony", DR_PARAMETER, DT_ENUM, "6", "range 1,200", 0,
         "Limits the number of notes you can play at once. (Changes take effect next time you "
         "re-start the sound)"},
        {"MIDI Automation", DR_PARAMETER, DT_BOOL, "0", "", 0,
         "Enables Automation of incoming MIDI Controllers to Knobs. Requires 'MIDI Automator' "
         "module inside Container"},
    };
    const pin_test::pin_row io_pins[] = {
        {"Spare", DR_CONTAINER_IO, DT_AUDIO, "0", "", 0x4C,
         "Connection to modules outside (at higher level of structure)"},
    };
    // Taking the rows as a generic array reference keeps the array's length, so one check serves
    // both the three-row and the one-row table.
    auto check = [](ug_base& unit, const auto& rows) {
        std::vector<InterfaceObject> pins;
        unit.describe_plugs(pins);
        pin_test::expect_pins(pins, rows);
    };
    ug_container box;
    ug_io_mod io;
    check(box, container_pins);
    check(io, io_pins);
    EXPECT_EQ(io.flags(), UGF_IO_MODULE | UGF_POLYPHONY_WALL);
    EXPECT_EQ(box.polyphony(), VoiceList::kInitialPolyphony);
    // The setting agrees with the "6" in the Polyphony pin's default text, while just one voice
    // exists: further voices are made when the engine is built, which this test never does.
    EXPECT_EQ(box.polyphony_setting(), 6);
    EXPECT_EQ(box.voice_count(), 1);
    EXPECT_EQ(box.get_name(), "ug_container");
}

TEST(ContainerIoModule, PolyphonySettingFromAWireIsClamped) {
    struct row {
        // The text is what the document side stores, voices the count after the start. The limits
        // are 1 and 200: "0" and "-7" both give 1, "201" and "30000" both give 200, and "3" passes
        // unchanged.
        const char* text;
        int voices;
    };
    for (const row r :
         {row{"3", 3}, row{"0", 1}, row{"-7", 1}, row{"201", 200}, row{"30000", 200}}) {
        SCOPED_TRACE(r.text);
        // Each row gets its own rig because the voices are built in start(). The rig begins with a
        // setting of 6, which no row expects, so a text that failed to arrive could not pass for a
        // right result.
        poly_rig rig(6);
        // The document side sets the value through the enclosing container's IO module.
        ASSERT_TRUE(rig.synth_->polyphony_plug()->SetValueFromText(r.text));
        rig.start();
        EXPECT_EQ(rig.synth_->voice_count(), r.voices);
    }
}

// A panel control's engine unit that keeps a value 0..1.
class test_knob : public ug_control {
public:
    float value_ = 0.0f;
    std::vector<std::pair<sample_time, float>> changes_;

    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_knob>();
    }
    // Logs the unit's clock at the moment the value is applied and returns true even for an
    // unchanged value, so repeats are logged as well.
    bool set_normalised(float value) override {
        value_ = value;
        changes_.emplace_back(clock(), value);
        return true;
    }
    float get_normalised() const override { return value_; }
};

// What the "MIDI Automator Output" would send.
class test_controller_sender : public ug_base, public midi_controller_sender {
public:
    struct sent {
        sample_time time;
        int id;
        int number;
        float value;
    };
    std::vector<sent> sent_;
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_controller_sender>();
    }
    // Keeps the id and value as handed over, without encoding them into controller messages, so a
    // test sees exactly what the container passed on.
    void send_control_change(sample_time time, int id, int number, float value) override {
        sent_.push_back({time, id, number, value});
    }
};

TEST(ContainerAutomation, ControlsAreFiledByControllerAndTakeDispatchedValues) {
    engine_rig rig;
    auto* box = rig.add<ug_container>(*rig.root_);
    auto* knob = rig.add<test_knob>(*box);
    auto* other = rig.add<test_knob>(*box);
    auto* out = rig.add<test_controller_sender>(*box);
    knob->get_plug(ug_control::kControllerIdPlug)->SetValueFromText("7");
    other->get_plug(ug_control::kControllerIdPlug)->SetValueFromText("200");  // damaged: nowhere
    // No automator is given, just the output: the test plays the automator's part by calling
    // dispatch_controller itself.
    box->set_midi_automator(nullptr, out);
    box->set_midi_automation(true);
    rig.start();
    EXPECT_EQ(knob->registry(), box);
    EXPECT_EQ(box->controller_lists().count(7), 1);
    EXPECT_EQ(box->controller_lists().first(7), knob);
    EXPECT_EQ(other->list_link().index, -1);

    // After the time come the controller index, the selected RPN, the selected NRPN and the value,
    // with -1 for no selection. The knob takes the value at sample 5 of the run that follows.
    box->dispatch_controller(5, 7, -1, -1, 0.5f);
    box->dispatch_controller(6, 8, -1, -1, 0.25f);  // no control filed under 8
    rig.run(64);
    ASSERT_EQ(knob->changes_.size(), 1u);
    EXPECT_EQ(knob->changes_[0], (std::pair<sample_time, float>{5, 0.5f}));

    // The value sent is read back from the knob, the 0.5 that the dispatch left there. A single
    // entry in sent_ also shows that the dispatched value was not echoed to the output on its own.
    box->on_control_changed(70, knob);
    ASSERT_EQ(out->sent_.size(), 1u);
    EXPECT_EQ(out->sent_[0].time, 70);
    EXPECT_EQ(out->sent_[0].id, 7);
    EXPECT_FLOAT_EQ(out->sent_[0].value, 0.5f);

    // "MIDI Automation" off: nothing in, nothing out.
    box->set_midi_automation(false);
    box->dispatch_controller(80, 7, -1, -1, 1.0f);
    box->on_control_changed(80, knob);
    // This run covers samples 64 to 127, so a value accepted for sample 80 would be applied here
    // and lengthen the log.
    rig.run(64);
    EXPECT_EQ(knob->changes_.size(), 1u);
    EXPECT_EQ(out->sent_.size(), 1u);
}

TEST(GateHysteresis, SwitchesOnlyPastTheThresholds) {
    struct row {
        float value;
        uint8_t state_after;
        bool switched;
    };
    // From low: 0.3 stays low, 0.34 goes high, 0.2 stays high, 0.16 goes low; exactly on a
    // threshold nothing switches.
    const row rows[] = {
        {0.3f, 0, false},
        {0.34f, 1, true},
        {0.2f, 1, false},
        {0.16f, 0, true},
        {kGateHighThreshold, 0, false},
        {0.3334f, 1, true},
        {kGateLowThreshold, 1, false},
        {0.1666f, 0, true},
        {-1.0f, 0, false},
        {10.0f, 1, true},
        {1.0f, 1, false},
        {0.0f, 0, true},
    };
    // The state starts low and is carried from row to row, so the order of the rows matters: 0.2
    // leaves the gate high after 0.34 but would leave it low at the very start.
    uint8_t state = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.value);
        // The call updates the state in place and returns whether it switched, so it has to come
        // before the state is compared.
        EXPECT_EQ(gate_hysteresis(r.value, state), r.switched);
        EXPECT_EQ(state, r.state_after);
    }
}

}  // namespace
