// The pin tables of the panel units, text by text, and the module-table rows they serve.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/midi_controller_names.h"
#include "engine/pin_table.h"
#include "engine/unit_flags.h"
#include "modules/control/panel/panel_unit_classes.h"
#include "modules/control/panel/ug_freq_anal.h"
#include "modules/control/panel/ug_led.h"
#include "modules/control/panel/ug_patch_sel.h"
#include "modules/control/panel/ug_peak_meter.h"
#include "modules/control/panel/ug_scope.h"
#include "modules/control/panel/ug_slider.h"
#include "modules/control/panel/ug_step_sequencer.h"
#include "modules/control/panel/ug_text_entry.h"
#include "modules/control/panel/ug_volt_meter.h"

namespace {

using pin_test::pin_row;

// Shared by the control plugs and by the Patch Select and Step Sequencer rows, so an edit here
// changes what each of those tables expects.
constexpr const char* kChannels = "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";

// The unit fills a fresh list on each call. A unit may hand its pins the addresses of its own
// members, as text_probe does with its text, so the unit has to outlive the list.
std::vector<InterfaceObject> pins_of(ug_base& unit) {
    std::vector<InterfaceObject> pins;
    unit.describe_plugs(pins);
    return pins;
}

// The six plugs every panel control starts with.
std::vector<pin_row> control_rows() {
    // The rows take a raw pointer into this string through c_str(). Being static, the string is
    // still there after the function returns; a plain local would leave a row that keeps the
    // pointer with a dangling one.
    static const std::string controllers(kMidiControllerIdList);
    // Order matters, as units append their own plugs behind these six and the first appended one
    // lands at index 6. The first three rows carry the 0x100 bit, which the rows of the same name
    // in Patch Select and Step Sequencer lack, so those two units spell out their own rows.
    return {
        {"Channel", DR_IN, DT_ENUM, "0", kChannels, 0x103, "MIDI Channel"},
        {"MIDI In", DR_IN, DT_MIDI, "0", "", 0x100,
         "Use this to automate the control from a MIDI sequence"},
        {"MIDI Out", DR_OUT, DT_MIDI, "", "", 0x100,
         "Sends MIDI controller messages when control is changed"},
        {"MIDI Controller ID", DR_PARAMETER, DT_ENUM, "-1", controllers.c_str(), 0x1,
         "Sets which MIDI controller this sends/responds to"},
        {"Ignore Program Change", DR_PARAMETER, DT_BOOL, "0", "", 0,
         "Prevents this control responding to patch changes from 'Patch Select' module"},
        {"MIDI NRPN", DR_PARAMETER, DT_ENUM, "0", "range 0,16255", 0,
         "Used with Controller 99 and 101 to provide user definable controllers"},
    };
}

TEST(PanelPins, SliderAppendsItsOutputAndSettingsToTheControlPlugs) {
    ug_slider unit;
    // control_rows() returns by value, so each test extends its own copy.
    std::vector<pin_row> rows = control_rows();
    rows.push_back({"Signal Out", DR_OUT, DT_AUDIO, "", "", 0, ""});
    rows.push_back({"Lo Value", DR_PARAMETER, DT_FLOAT, "0", "", 0, "Minimum output value"});
    rows.push_back({"Hi Value", DR_PARAMETER, DT_FLOAT, "10", "", 0, "Maximum output value"});
    // The split literals join without a separator, so the blank after the second "Button" is what
    // makes "Button (toggle)". The uneven spaces after the commas and the two spellings of
    // "toggle" are part of the expected text; tidying them here would make the row differ from the
    // one the unit describes.
    rows.push_back({"Appearance", DR_PARAMETER, DT_ENUM, "1",
                    "None=-1,Plain Slider, Vert Slider, Horiz Slider, Knob, Button, Button "
                    "(toggle),Plain Button, Small Knob, Small Button, Small Button (Toggle)",
                    0, "Sets the appearance of the control"});
    rows.push_back(
        {"Show Readout", DR_PARAMETER, DT_BOOL, "1", "", 0, "Adds text readout of value"});
    // Last of the slider's rows, at index 11. Text Entry ends with the same row, texts included.
    rows.push_back({"Show Title On Panel", DR_PARAMETER, DT_BOOL, "1", "", 0,
                    "Leaves control's title blank on Control Panel"});
    pin_test::expect_pins(pins_of(unit), rows);
    // Unit flags are not part of the pin rows, hence the separate check. The unit is never opened
    // here, so the flag has to come from its construction or from describe_plugs.
    EXPECT_TRUE(unit.has_flag(UGF_NEVER_SUSPEND));
}

TEST(PanelPins, TextEntryAppendsItsTextOutput) {
    ug_text_entry unit;
    // Two rows follow the shared six: the text output at index 6 and the title switch at index 7.
    std::vector<pin_row> rows = control_rows();
    rows.push_back({"Text Out", DR_OUT, DT_TEXT, "0", "", 0, ""});
    rows.push_back({"Show Title On Panel", DR_PARAMETER, DT_BOOL, "1", "", 0,
                    "Leaves control's title blank on Control Panel"});
    pin_test::expect_pins(pins_of(unit), rows);
}

TEST(PanelPins, PatchSelectHasTheMidiDevicePlugsAndAMidiOutput) {
    ug_patch_sel unit;
    // Built without control_rows(): the channel flags are 0x3 instead of 0x103, the MIDI plugs
    // have flags 0, and their help texts differ.
    const pin_row rows[] = {
        {"Channel", DR_IN, DT_ENUM, "0", kChannels, 0x3, "MIDI Channel"},
        {"MIDI In", DR_IN, DT_MIDI, "0", "", 0, ""},
        {"MIDI Out", DR_OUT, DT_MIDI, "", "", 0, "Transmits MIDI Program change messages"},
    };
    pin_test::expect_pins(pins_of(unit), rows);
}

TEST(PanelPins, StepSequencerHasItsOwnFivePlugs) {
    ug_step_sequencer unit;
    // "MIDI Out" comes after "Ignore Program Change" here, at index 3, while the control plugs
    // have it at index 2. For "Sync", the value 0 stands for Internal and 1 for MIDI In, which the
    // sequencer tests set as "0" and "1".
    const pin_row rows[] = {
        {"Channel", DR_IN, DT_ENUM, "0", kChannels, 0x3, "MIDI Channel"},
        {"MIDI In", DR_IN, DT_MIDI, "0", "", 0,
         "Used to Sync tempo to an external MIDI clock source."},
        {"Ignore Program Change", DR_PARAMETER, DT_BOOL, "0", "", 0,
         "Prevents this responding to patch changes from 'Patch Select' module"},
        {"MIDI Out", DR_OUT, DT_MIDI, "", "", 0,
         "Connect this to a Synth.  Also outputs MIDI time sync info."},
        {"Sync", DR_PARAMETER, DT_ENUM, "0", "Internal,MIDI In", 0,
         "Synchronise Timing to MIDI Input, or Self-Generate Timing"},
    };
    pin_test::expect_pins(pins_of(unit), rows);
}

TEST(PanelPins, MetersAndScopeAndAnalyser) {
    // Holds the unit together with the rows it must describe. The unique_ptr makes a case movable
    // but not copyable.
    struct unit_case {
        const char* name;
        std::unique_ptr<ug_base> unit;
        std::vector<pin_row> rows;
    };
    // Filled with push_back because a braced list for the vector would have to copy its elements,
    // which a case does not allow.
    std::vector<unit_case> cases;
    cases.push_back({"ug_led",
                     std::make_unique<ug_led>(),
                     {{"Signal in", DR_IN, DT_AUDIO, "0", "", 0x200, "Input signal"},
                      {"Threshold", DR_IN, DT_AUDIO, "3.333", "100, 0, 10, 0", 0x200,
                       "Voltage where light switches on"},
                      {"Appearance", DR_PARAMETER, DT_ENUM, "0", "LED", 0, "Not currently Used"}}});
    // Although this unit derives from ug_led, it has its own two rows, without the LED's
    // "Threshold" and "Appearance".
    cases.push_back({"ug_peak_meter",
                     std::make_unique<ug_peak_meter>(),
                     {{"Signal in", DR_IN, DT_AUDIO, "0", "", 0x200, "Input signal"},
                      {"Response", DR_IN, DT_ENUM, "0", "Decibel, Linear", 0, ""}}});
    cases.push_back({"ug_volt_meter",
                     std::make_unique<ug_volt_meter>(),
                     {{"Signal in", DR_IN, DT_AUDIO, "0", "", 0x200, "Input signal"},
                      {"Mode", DR_PARAMETER, DT_ENUM, "0", "DC,AC RMS", 0,
                       "Choose between DC Average Voltage, or AC RMS Voltage Readout"},
                      {"Update Rate", DR_PARAMETER, DT_ENUM, "0", "Regular=2, Fast=5", 0,
                       "Chooses how often the display is updated"}}});
    cases.push_back({"ug_scope",
                     std::make_unique<ug_scope>(),
                     {{"Signal A", DR_IN, DT_AUDIO, "0", "", 0x200, ""},
                      {"Signal B", DR_IN, DT_AUDIO, "0", "", 0x200, ""}}});
    cases.push_back({"ug_freq_anal",
                     std::make_unique<ug_freq_anal>(),
                     {{"Signal in", DR_IN, DT_AUDIO, "0", "", 0x200, ""},
                      {"Frequency Scale", DR_PARAMETER, DT_ENUM, "1", "Linear, Log", 0,
                       "Changes Frequency scaling"}}});
    for (unit_case& c : cases) {
        // Names the unit in each failure message; without it, failures from the shared loop would
        // look alike.
        SCOPED_TRACE(c.name);
        pin_test::expect_pins(pins_of(*c.unit), c.rows);
        // The class name is checked on the original and on its copy, both against the name of the
        // case.
        EXPECT_EQ(c.unit->unit_class_name(), c.name);
        // Display units stay one shared unit.
        EXPECT_EQ(c.unit->flags() & 0x42u, 0x42u);
        // A derived unit that merely inherited create_instance would hand back its base. For the
        // peak meter that would be a ug_led, which fails on the name and again on the pins.
        std::unique_ptr<ug_base> copy = c.unit->create_instance();
        EXPECT_EQ(copy->unit_class_name(), c.name);
        pin_test::expect_pins(pins_of(*copy), c.rows);
    }
}

TEST(PanelPins, PeakMeterIsTheLedWithItsMeterSwitchSet) {
    ug_led led;
    ug_peak_meter meter;
    EXPECT_FALSE(led.is_meter());
    EXPECT_TRUE(meter.is_meter());
    // If ug_peak_meter stopped deriving from ug_led, this cast would give null and fail the check
    // at run time, where a plain conversion would stop the build.
    EXPECT_NE(dynamic_cast<ug_led*>(&meter), nullptr);
}

TEST(PanelPins, EveryRowOfTheFamilyIsListedWithItsClass) {
    struct row {
        const char* type;
        int number;
        const char* unit_class;
        bool runs;  // false: waits for its panel object
    };
    // Compared index by index, so the order counts as well as the content; here it follows the
    // rising row number. One class can serve several rows: ug_step_sequencer has 44 and 46, ug_led
    // has 45 and 49.
    const row expected[] = {
        {"Slider", 5, "ug_slider", true},
        {"Text Entry", 6, "ug_text_entry", true},
        {"Patch Select", 15, "ug_patch_sel", true},
        {"Step Sequencer", 44, "ug_step_sequencer", true},
        {"LED Indicator", 45, "ug_led", true},
        {"Drum Sequencer", 46, "ug_step_sequencer", true},
        {"LED Indicator", 49, "ug_led", true},
        {"Peak Meter", 60, "ug_peak_meter", true},
        {"Scope", 63, "ug_scope", true},
        {"Freq Analyser", 68, "ug_freq_anal", true},
        {"Volt Meter", 100, "ug_volt_meter", true},
    };
    const auto classes = panel_unit_classes();
    // Has to stop the test on a mismatch, since the loop runs to classes.size() and would read
    // past the end of expected if the module table were longer.
    ASSERT_EQ(classes.size(), std::size(expected));
    for (size_t i = 0; i < classes.size(); ++i) {
        SCOPED_TRACE(expected[i].type);
        EXPECT_EQ(classes[i].type_name, expected[i].type);
        EXPECT_EQ(classes[i].row, expected[i].number);
        EXPECT_EQ(classes[i].unit_class, expected[i].unit_class);
        EXPECT_EQ(classes[i].runs, expected[i].runs);
        std::unique_ptr<ug_base> unit = classes[i].create();
        // Ends the test on a null unit, which the next lines would otherwise dereference.
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->unit_class_name(), expected[i].unit_class);
        EXPECT_EQ(unit->create_instance()->unit_class_name(), expected[i].unit_class);
    }
}

}  // namespace
