// The pin tables of the MIDI family, text by text, and the rows the family registers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/midi_controller_names.h"
#include "engine/pin_table.h"
#include "modules/control/midi/midi_unit_classes.h"
#include "modules/control/midi/ug_cv_midi.h"
#include "modules/control/midi/ug_drum_trigger.h"
#include "modules/control/midi/ug_midi_automator.h"
#include "modules/control/midi/ug_midi_automator_out.h"
#include "modules/control/midi/ug_midi_controllers.h"
#include "modules/control/midi/ug_midi_keyboard.h"
#include "modules/control/midi/ug_midi_player.h"
#include "modules/control/midi/ug_midi_recorder.h"

namespace {

using pin_test::pin_row;

// An entry without a value takes the one before it plus one: after All=-1, "1" is 0 and "16" is
// 15. The stored value is therefore the low four bits of the MIDI status byte, and -1 stands apart
// from them.
constexpr const char* kChannels = "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
constexpr const char* kRouting = "Allows routing setup to position this ug correctly in sortorder";
constexpr const char* kSendsCc = "Sends MIDI controller messages when control is changed";

// Gets the pin table from a default-constructed unit that is neither opened nor put in an engine,
// so describe_plugs must work on a bare object. The unit lives only inside this function: the
// returned rows serve for comparing, not for reaching the unit's variables.
template <class Unit>
std::vector<InterfaceObject> pins_of() {
    Unit unit;
    std::vector<InterfaceObject> pins;
    unit.describe_plugs(pins);
    return pins;
}

TEST(MidiPins, TriggerToMidi) {
    // Defaults are texts in the pin's own unit, volts for the audio pins: the "5" on Pitch is note
    // 69 and the "5" on Velocity is velocity 63. The blanks inside the Freq Scale list belong to
    // the expected text.
    const pin_row rows[] = {
        {"Gate", DR_IN, DT_AUDIO, "0", "", 0x1, "Triggers the Note on message"},
        {"Pitch", DR_IN, DT_AUDIO, "5", "", 0x1, "Sets the note pitch"},
        {"Velocity", DR_IN, DT_AUDIO, "5", "", 0x1, "Sets the note velocity"},
        {"Channel", DR_IN, DT_ENUM, "0", kChannels, 0x3, "MIDI Channel"},
        {"MIDI Data", DR_OUT, DT_MIDI, "", "", 0, ""},
        {"Freq Scale", DR_PARAMETER, DT_ENUM, "0", "1 Volt/Octave, 1 Volt/kHz ", 0,
         "Switches between 1 Volt per Octave or 1 Volt per kHz response."},
    };
    pin_test::expect_pins(pins_of<ug_cv_midi>(), rows);
}

TEST(MidiPins, KeyBoard) {
    // Unlike the other channel lists here, this one has no All entry, so counting starts at 0 with
    // channel 1 and the default "0" is again channel 1.
    const pin_row rows[] = {
        {"Channel", DR_IN, DT_ENUM, "0", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 0x3,
         "MIDI Channel"},
        {"MIDI Out", DR_OUT, DT_MIDI, "", "", 0, ""},
    };
    pin_test::expect_pins(pins_of<ug_midi_keyboard>(), rows);
}

TEST(MidiPins, DrumTrigger) {
    const char* const open_hint =
        "Three different MIDI notes can trigger a hi-hat, but each one will vary the 'Hi Hat "
        "Decay' output, which you can connect to an envelope generator";
    const char* const user_hint =
        "Set this to the MIDI note number of the percussion you want to use";
    // Kept in a vector because the table is put together in stages; the order of the push_back
    // calls below is the order of the pins.
    std::vector<pin_row> rows = {
        {"MIDI In", DR_IN, DT_MIDI, "", "", 0, ""},
        {"Channel", DR_IN, DT_ENUM, "0", kChannels, 0x3, "MIDI Channel"},
        {"Open HH Decay", DR_IN, DT_AUDIO, "5", "", 0x1, open_hint},
        {"Pedal HH Decay", DR_IN, DT_AUDIO, "3.5", "", 0x1, ""},
        {"Close HH Decay", DR_IN, DT_AUDIO, "2.5", "", 0x1, ""},
    };
    // Thirteen pairs of trigger and velocity plus the single Hi Hat Decay make 27 outputs. The
    // velocity pins share the name "Vel", so a pin is told from its neighbours by position and not
    // by name.
    const char* const outputs[] = {
        "Kick Trig",    "Vel",           "Snare Trig", "Vel",       "Hi Hat Trig", "Vel",
        "Hi Hat Decay", "Cow Bell Trig", "Vel",        "Tom1 Trig", "Vel",         "Tom2 Trig",
        "Vel",          "Tom3 Trig",     "Vel",        "Clap Trig", "Vel",         "Crash Trig",
        "Vel",          "Tamb Trig",     "Vel",        "Ride Trig", "Vel",         "User1 Trig",
        "Vel",          "User2 Trig",    "Vel"};
    for (const char* name : outputs) {
        rows.push_back({name, DR_OUT, DT_AUDIO, "0", "", 0, ""});
    }
    rows.push_back({"User1 Note #", DR_PARAMETER, DT_ENUM, "62", "range 0,127", 0, user_hint});
    rows.push_back({"User2 Note #", DR_PARAMETER, DT_ENUM, "64", "range 0,127", 0, ""});
    rows.push_back({"User3 Note #", DR_PARAMETER, DT_ENUM, "70", "range 0,127", 0, user_hint});
    rows.push_back({"User4 Note #", DR_PARAMETER, DT_ENUM, "37", "range 0,127", 0, ""});
    // The outputs of User3 and User4 stand behind the four note number parameters and not beside
    // User2. Moving them up would shift the index of each parameter.
    for (const char* name : {"User3 Trig", "Vel", "User4 Trig", "Vel"}) {
        rows.push_back({name, DR_OUT, DT_AUDIO, "0", "", 0, ""});
    }
    // 5 inputs, 27 outputs, 4 parameters and 4 late outputs. This checks the expected table itself
    // before it is compared with the unit.
    ASSERT_EQ(rows.size(), 40u);
    pin_test::expect_pins(pins_of<ug_drum_trigger>(), rows);
}

TEST(MidiPins, Controllers) {
    // A named string keeps the pointers from c_str() valid for as long as the rows are used, and
    // the searches at the end of the test run on the same text.
    const std::string list(kMidiControllerIdList);
    const char* const hint = "Choose which MIDI controller you want converted to a Voltage output";
    const pin_row rows[] = {
        {"MIDI In", DR_IN, DT_MIDI, "0", "", 0, ""},
        {"Channel", DR_IN, DT_ENUM, "0", kChannels, 0x3, "MIDI Channel"},
        {"Type", DR_IN, DT_ENUM, "1", list.c_str(), 0x1, hint},
        {"Type", DR_IN, DT_ENUM, "2", list.c_str(), 0x1, hint},
        {"Type", DR_IN, DT_ENUM, "3", list.c_str(), 0x1, hint},
        {"Type", DR_IN, DT_ENUM, "4", list.c_str(), 0x1, hint},
        {"Aftertouch", DR_OUT, DT_AUDIO, "", "", 0, ""},
        {"Bender", DR_OUT, DT_AUDIO, "", "", 0, ""},
        {"Controller", DR_OUT, DT_AUDIO, "", "", 0, ""},
        {"Controller", DR_OUT, DT_AUDIO, "", "", 0, ""},
        {"Controller", DR_OUT, DT_AUDIO, "", "", 0, ""},
        {"Controller", DR_OUT, DT_AUDIO, "", "", 0, ""},
    };
    pin_test::expect_pins(pins_of<ug_midi_controllers>(), rows);
    // The list as the module shows it: its start and end, and the NRPN and RPN entries.
    EXPECT_EQ(list.rfind("<none>=-1,0 - Bank Select,1 - Mod Wheel,2 - Breath,3,", 0), 0u);
    // The paired entries need explicit values: counting on from 97 would give the NRPN entry 98
    // and not 99, and the RPN entry 100 and not 101.
    EXPECT_NE(list.find(",97 - data button decrement,98/99 - NRPN=99,100/101 - RPN=101,102=102,"),
              std::string::npos);
    EXPECT_TRUE(list.ends_with(",126 - Monophonic,127 - Polyphonic"));
}

TEST(MidiPins, MidiAutomatorAndItsOutput) {
    // The Hidden Output here and the Hidden Input of the output unit below have the same data
    // type, flag and hint but opposite directions, so one can be wired to the other.
    const pin_row automator[] = {
        {"Channel", DR_IN, DT_ENUM, "0", kChannels, 0x3, "MIDI Channel selection"},
        {"MIDI In", DR_IN, DT_MIDI, "0", "", 0,
         "Use this to automate the controls from a MIDI sequence"},
        {"MIDI Out", DR_OUT, DT_MIDI, "", "", 0, kSendsCc},
        {"Hidden Output", DR_OUT, DT_MIDI, "0", "", 0x100, kRouting},
    };
    pin_test::expect_pins(pins_of<ug_midi_automator>(), automator);
    const pin_row output[] = {
        {"MIDI Out", DR_OUT, DT_MIDI, "", "", 0, kSendsCc},
        {"Hidden Input", DR_IN, DT_MIDI, "0", "", 0x100, kRouting},
    };
    pin_test::expect_pins(pins_of<ug_midi_automator_out>(), output);
}

TEST(MidiPins, MidiPlayerAndRecorder) {
    // By its own hint the tempo is 10 bpm per volt, so the default "12" is 120 bpm. Both switches
    // default to off: tempo events in the file count, and the song plays once.
    const pin_row player[] = {
        {"File Name", DR_IN, DT_TEXT, "popcorn", "mid", 0x10, "A MIDI filename(*.mid)"},
        {"Tempo", DR_IN, DT_AUDIO, "12", "16,5,16,5", 0x200, "10V = 100 bpm"},
        {"MIDI Out", DR_OUT, DT_MIDI, "", "", 0, ""},
        {"Ignore MIDI tempo Changes", DR_PARAMETER, DT_BOOL, "0", "", 0,
         "Tempo is usually set by the MIDI file, this setting overrides it."},
        {"Loop Mode", DR_PARAMETER, DT_BOOL, "0", "", 0,
         "Entire sequence loops from end, back to beginning"},
    };
    pin_test::expect_pins(pins_of<ug_midi_player>(), player);
    // The recorder's channel defaults to -1, the All entry, where the other units of the family
    // start on channel 1.
    const pin_row recorder[] = {
        {"File Name", DR_IN, DT_TEXT, "velostrum", "mid", 0x10, "A MIDI (*.mid) file."},
        {"MIDI In", DR_IN, DT_MIDI, "", "", 0, ""},
        {"Channel", DR_IN, DT_ENUM, "-1", kChannels, 0x3, "MIDI Channel"},
    };
    pin_test::expect_pins(pins_of<ug_midi_recorder>(), recorder);
}

TEST(MidiPins, EveryRowOfTheFamilyIsRegisteredWithItsClass) {
    // In the order of midi_unit_classes(), since the loop below pairs the two lists by index.
    const struct {
        const char* type;
        int row;
        const char* unit_class;
        bool runs;  // false: waits for its panel or document object
    } expected[] = {
        {"MIDI Player", 8, "ug_midi_player", true},
        {"Drum Trigger", 14, "ug_drum_trigger", true},
        {"Controllers", 31, "ug_midi_controllers", true},
        {"KeyBoard", 64, "ug_midi_keyboard", true},
        {"MIDI Recorder", 81, "ug_midi_recorder", true},
        {"Trigger to MIDI", 84, "ug_cv_midi", true},
        {"MIDI Automator", 90, "ug_midi_automator", true},
        {"MIDI Automator Output", 91, "ug_midi_automator_out", true},
    };
    const auto classes = midi_unit_classes();
    // Must stop the test on a mismatch, because the loop runs to classes.size() and would read
    // past the end of expected.
    ASSERT_EQ(classes.size(), std::size(expected));
    for (size_t i = 0; i < classes.size(); ++i) {
        SCOPED_TRACE(expected[i].type);
        EXPECT_EQ(classes[i].type_name, expected[i].type);
        EXPECT_EQ(classes[i].row, expected[i].row);
        EXPECT_EQ(classes[i].unit_class, expected[i].unit_class);
        const std::unique_ptr<ug_base> unit = classes[i].create();
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->unit_class_name(), expected[i].unit_class);
        // A unit also serves as the prototype for new ones. A class that inherited create_instance
        // from another unit would pass the check above and fail here.
        EXPECT_EQ(unit->create_instance()->unit_class_name(), expected[i].unit_class);
        EXPECT_EQ(classes[i].runs, expected[i].runs);
    }
}

}  // namespace
