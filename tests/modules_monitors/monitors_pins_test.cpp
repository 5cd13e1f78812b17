// The pin tables of the monitor and patch-evolver units, text by text, and the module-table
// rows they serve.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "engine/pin_table.h"
#include "engine/unit_flags.h"
#include "modules/control/monitors/monitors_unit_classes.h"
#include "modules/control/monitors/ug_genprog.h"
#include "modules/control/monitors/ug_genprog_trigger.h"
#include "modules/control/monitors/ug_midi_monitor.h"
#include "modules/control/monitors/ug_monitor.h"

namespace {

using pin_test::pin_row;

// Compares the pins each unit describes with a literal table, then checks that the module rows
// create units of the classes they name. The pin tests need no engine: a plain unit fills a list
// through describe_plugs. Order is part of the check, because plugs are reached by index. In this
// channel list the entries after All=-1 count up from 0, so the text "1" has the value 0 and "16"
// has 15.
constexpr const char* kChannels = "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";

// Starts from an empty list because describe_plugs appends to what it is given. Pins can hold
// addresses of the unit's members, so the unit has to outlive the result.
std::vector<InterfaceObject> pins_of(ug_base& unit) {
    std::vector<InterfaceObject> pins;
    unit.describe_plugs(pins);
    return pins;
}

TEST(MonitorsPins, MidiMonitorTakesMidiAndAChannelThatDefaultsToAll) {
    ug_midi_monitor unit;
    const pin_row rows[] = {
        {"MIDI In", DR_IN, DT_MIDI, "", "", 0, "MIDI Input Plug"},
        {"Channel", DR_IN, DT_ENUM, "-1", kChannels, 3, "MIDI Channel"},
    };
    pin_test::expect_pins(pins_of(unit), rows);
}

// Unlike the MIDI monitor, this unit starts on channel value 0, the entry "1", and not on All. The
// order of the Disp Mode names gives their values: In Voltage is 2 and Denormal Count is 3.
TEST(MonitorsPins, MonitorHasNinePinsInOrder) {
    ug_monitor unit;
    const pin_row rows[] = {
        {"MIDI In", DR_IN, DT_MIDI, "", "", 0, "MIDI Input Plug"},
        {"Channel", DR_IN, DT_ENUM, "0", kChannels, 3, "MIDI Channel"},
        {"Signal in", DR_IN, DT_AUDIO, "0", "", 0x200,
         "Signal to Monitor, passed direct through to Output"},
        {"Signal Out", DR_OUT, DT_AUDIO, "", "", 0, ""},
        {"Print Time", DR_PARAMETER, DT_DOUBLE, "0", "", 0,
         "Time in seconds between debug window printouts. (0 for none"},
        {"Print Input Stat Changes", DR_PARAMETER, DT_BOOL, "0", "", 0,
         "Print changes in input status to debug window"},
        {"Print 'tick' processing", DR_PARAMETER, DT_BOOL, "0", "", 0,
         "Prints debug info for every processed sample (passthru routine)"},
        {"Disp Mode", DR_IN, DT_ENUM, "0", "Func List, Func Changes, In Voltage, Denormal Count", 0,
         ""},
        {"Use Trace Window", DR_PARAMETER, DT_BOOL, "0", "", 0,
         "Sends the debug information to the trace window of the programming tools"},
    };
    pin_test::expect_pins(pins_of(unit), rows);
}

TEST(MonitorsPins, GenProgTakesTwoInstrumentsAndAMode) {
    ug_genprog unit;
    const pin_row rows[] = {
        {"Original", DR_IN, DT_AUDIO, "0", "", 0x200, ""},
        {"Clone", DR_IN, DT_AUDIO, "0", "", 0x200, ""},
        {"Mode", DR_PARAMETER, DT_ENUM, "0", "Program,Compare", 0, ""},
    };
    pin_test::expect_pins(pins_of(unit), rows);
    // One unit whatever the container: the polyphony walks stop at it.
    EXPECT_EQ(unit.flags() & 0x40u, 0x40u);
}

// The outputs come in the same order as the two inputs of ug_genprog, original first and clone
// second.
TEST(MonitorsPins, GenProgTriggerHasOneMidiOutputPerInstrument) {
    ug_genprog_trigger unit;
    const pin_row rows[] = {
        {"MIDI Out(Original)", DR_OUT, DT_MIDI, "", "", 0, ""},
        {"MIDI Out(Clone)", DR_OUT, DT_MIDI, "", "", 0, ""},
    };
    pin_test::expect_pins(pins_of(unit), rows);
}

TEST(MonitorsPins, EveryRowNamesItsClassAndRuns) {
    struct expected_row {
        std::string_view type_name;
        int row;
        std::string_view unit_class;
        bool runs;
    };
    const expected_row expected[] = {
        {"Monitor", 20, "ug_monitor", true},
        {"MIDI Monitor", 77, "ug_midi_monitor", true},
        {"GenProg", 78, "ug_genprog", true},
        {"GenProg Trigger", 79, "ug_genprog_trigger", true},
    };
    const auto classes = monitors_unit_classes();
    // Stops the test on a size mismatch, since the loop indexes expected by the length of classes.
    ASSERT_EQ(classes.size(), std::size(expected));
    for (size_t i = 0; i < classes.size(); ++i) {
        SCOPED_TRACE(expected[i].type_name);
        EXPECT_EQ(classes[i].type_name, expected[i].type_name);
        EXPECT_EQ(classes[i].row, expected[i].row);
        EXPECT_EQ(classes[i].unit_class, expected[i].unit_class);
        EXPECT_EQ(classes[i].runs, expected[i].runs);
        const auto unit = classes[i].create();
        // Has to be an assertion that stops, as the next lines dereference the unit.
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->unit_class_name(), expected[i].unit_class);
        // A unit must also create its own kind; a class that inherited create_instance from
        // another would return the wrong name here.
        EXPECT_EQ(unit->create_instance()->unit_class_name(), expected[i].unit_class);
    }
}

}  // namespace
