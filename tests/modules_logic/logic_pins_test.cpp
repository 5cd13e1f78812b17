// The pin tables of every logic, routing, test and utility unit, text by text, and the rows
// each class serves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/midi_controller_names.h"
#include "logic_test_rig.h"
#include "modules/control/logic/UFreqResp.h"
#include "modules/control/logic/UThrasher.h"
#include "modules/control/logic/logic_unit_classes.h"
#include "modules/control/logic/ug_fixed_values.h"
#include "modules/control/logic/ug_logic_AND.h"
#include "modules/control/logic/ug_logic_Bin_Count.h"
#include "modules/control/logic/ug_logic_NAND.h"
#include "modules/control/logic/ug_logic_NOR.h"
#include "modules/control/logic/ug_logic_OR.h"
#include "modules/control/logic/ug_logic_XOR.h"
#include "modules/control/logic/ug_logic_counter.h"
#include "modules/control/logic/ug_logic_decade.h"
#include "modules/control/logic/ug_logic_not.h"
#include "modules/control/logic/ug_logic_shift.h"
#include "modules/control/logic/ug_obs_UPushButton.h"
#include "modules/control/logic/ug_obs_USwitch2_v1.h"
#include "modules/control/logic/ug_obs_USwitch_v1.h"
#include "modules/control/logic/ug_switch.h"
#include "modules/control/logic/ug_switch2.h"
#include "modules/control/logic/ug_system_command.h"
#include "modules/control/logic/ug_voltage_to_enum.h"

namespace {

using logic_test::expect_pins;
using pin_test::pin_row;

// Both ug_switch and ug_switch2 are expected to carry this one text on their Choice pin, so an
// edit here changes the expectation for both. The double space after the first sentence is part of
// the expected text.
constexpr const char* kSwitchChoiceHint =
    "Chooses which output to route the input signal to.  Connect to a 'List Entry' module.";

// All five gates share one table. Output is described before Input, and logic_engine::add_module
// inserts the wired copies of an auto-duplicating pin at that pin's own position, so Output keeps
// plug index 0 however many inputs are wired.
TEST(LogicPins, EveryGateHasAnOutputAndAnAutoDuplicatingInput) {
    const std::vector<pin_row> pins = {
        {"Output", DR_OUT, DT_AUDIO, "", "", 0, ""},
        {"Input", DR_IN, DT_AUDIO, "", "", 0x49, ""},
    };
    // Plain local units are enough here: expect_pins only calls describe_plugs on them, so no
    // engine, container or plugs have to be set up first.
    ug_logic_AND a;
    ug_logic_OR o;
    ug_logic_XOR x;
    ug_logic_NAND na;
    ug_logic_NOR no;
    for (ug_base* gate : std::vector<ug_base*>{&a, &o, &x, &na, &no}) {
        // The table and the check are the same for each gate, so a failure could not be told apart
        // without the class name in the trace.
        SCOPED_TRACE(std::string(gate->unit_class_name()));
        expect_pins(*gate, pins);
    }
}

// Unlike the gates above, the inverter has a single fixed input with a default of "0", and it is
// described ahead of the output, so the input is pin 0 and the output pin 1.
TEST(LogicPins, NotGateHasTheOneToOnePlugs) {
    ug_logic_not gate;
    expect_pins(gate, std::vector<pin_row>{
                          {"Signal in", DR_IN, DT_AUDIO, "0", "", 0x1, ""},
                          {"Signal Out", DR_OUT, DT_AUDIO, "", "", 0, ""},
                      });
}

// Takes the leading rows by value and appends `count` output rows named B0 upwards, so the
// caller's own rows stay as they were.
std::vector<pin_row> bits(std::vector<pin_row> rows, int count) {
    // Static storage keeps the characters behind the c_str() pointers alive after the function
    // returns. With a local vector they would be freed while the returned rows could still point
    // at them.
    static const std::vector<std::string> names = {"B0", "B1", "B2", "B3", "B4",
                                                   "B5", "B6", "B7", "B8", "B9"};
    // The index is not checked against the ten names, so `count` must not exceed 10. A count of 8
    // adds B0 to B7; a count of 0 returns the leading rows unchanged.
    for (int i = 0; i < count; ++i) {
        rows.push_back({names[static_cast<size_t>(i)].c_str(), DR_OUT, DT_AUDIO, "", "", 0, ""});
    }
    return rows;
}

TEST(LogicPins, CountersAndShiftRegister) {
    const pin_row clock = {"Clock", DR_IN, DT_AUDIO, "", "", 0x1, ""};
    const pin_row reset = {"Reset", DR_IN, DT_AUDIO, "", "", 0x1, ""};
    ug_logic_Bin_Count binary;
    // Two leading rows plus eight bits make ten pins, with B0 at index 2 and B7 at index 9.
    expect_pins(binary, bits({clock, reset}, 8));
    ug_logic_counter step;
    // The step counter has one output in place of a row of bits, so its table is written out
    // without the helper.
    expect_pins(step,
                std::vector<pin_row>{clock, reset, {"Out", DR_OUT, DT_AUDIO, "", "", 0x08, ""}});
    ug_logic_decade decade;
    expect_pins(decade, bits({clock, reset}, 10));
    ug_logic_shift shift;
    // Input sits between Clock and Reset, which moves Reset to index 2 and B0 to index 3, one
    // place later than in the two counters with bit outputs. The whole table has 13 rows.
    expect_pins(shift, bits({clock, {"Input", DR_IN, DT_AUDIO, "", "", 0x1, ""}, reset}, 10));
}

TEST(LogicPins, SwitchesAndVoltageToList) {
    // The list "1,2,3" holds the values 0, 1 and 2, so the default "0" selects the entry shown as
    // "1". The spare pin comes last, which lets wired outputs be added without moving Choice or
    // Input.
    ug_switch one_to_many;
    expect_pins(one_to_many, std::vector<pin_row>{
                                 {"Choice", DR_IN, DT_ENUM, "0", "1,2,3", 0, kSwitchChoiceHint},
                                 {"Input", DR_IN, DT_AUDIO, "0", "", 0x200, ""},
                                 {"Spare Output", DR_OUT, DT_AUDIO, "", "", 0x4C, ""},
                             });
    // Here the single Output comes before the spare input, so it stays at index 1 for any number
    // of wired inputs.
    ug_switch2 many_to_one;
    expect_pins(many_to_one, std::vector<pin_row>{
                                 {"Choice", DR_IN, DT_ENUM, "0", "1,2,3", 0, kSwitchChoiceHint},
                                 {"Output", DR_OUT, DT_AUDIO, "", "", 0, ""},
                                 {"Spare Input", DR_IN, DT_AUDIO, "", "", 0x24C, ""},
                             });
    // List Out is described with an empty list. Its entries arrive later, either through
    // set_choice_list or from the choice plug it is wired to, as the tests of the running unit
    // show.
    ug_voltage_to_enum to_list;
    expect_pins(to_list, std::vector<pin_row>{
                             {"Signal in", DR_IN, DT_AUDIO, "0", "", 0x200, "Input signal"},
                             {"List Out", DR_OUT, DT_ENUM, "0", "", 0, ""},
                         });
}

TEST(LogicPins, TestModules) {
    UFreqResp response;
    expect_pins(response, std::vector<pin_row>{
                              {"Signal in", DR_IN, DT_AUDIO, "0", "", 0x200, ""},
                              {"Osc Freq", DR_OUT, DT_AUDIO, "", "", 0, ""},
                              {"Flt Freq", DR_OUT, DT_AUDIO, "", "", 0, ""},
                              {"Number of test points", DR_PARAMETER, DT_DOUBLE, "20", "", 0, ""},
                          });
    UThrasher thrasher;
    expect_pins(thrasher, std::vector<pin_row>{
                              {"Signal in", DR_IN, DT_AUDIO, "0", "", 0x1, ""},
                              {"Freq", DR_OUT, DT_AUDIO, "", "", 0x1, ""},
                              {"Resonance", DR_OUT, DT_AUDIO, "", "", 0x1, ""},
                              {"Number of test points", DR_PARAMETER, DT_DOUBLE, "20", "", 0, ""},
                          });
}

TEST(LogicPins, OsCommandAndFixedValues) {
    // Only the pin description is read: no engine is started and no trigger is fed to the unit.
    ug_system_command command;
    expect_pins(command,
                std::vector<pin_row>{
                    {"Trigger in", DR_IN, DT_AUDIO, "0", "", 0x1,
                     "Whenever this input exceeds 3.33 Volts, the DOS command is executed."},
                    {"Command", DR_IN, DT_TEXT, "", "", 0, "The DOS command to execute."},
                });
    ug_fixed_values values;
    expect_pins(values, std::vector<pin_row>{
                            {"Spare Value", DR_OUT, DT_AUDIO, "0", "", 0x6C, "Pre-Set Voltage"},
                        });
}

TEST(LogicPins, RetiredTypesKeepTheirOldPlugs) {
    // The four outputs are separate fixed rows, where ug_switch describes one spare output that is
    // copied per wire.
    ug_obs_USwitch_v1 old_switch;
    expect_pins(old_switch, std::vector<pin_row>{
                                {"Choice", DR_IN, DT_ENUM, "0", "1,2,3,4", 1, ""},
                                {"Input", DR_IN, DT_AUDIO, "", "", 0x200, ""},
                                {"Output 1", DR_OUT, DT_AUDIO, "", "", 0, ""},
                                {"Output 2", DR_OUT, DT_AUDIO, "", "", 0, ""},
                                {"Output 3", DR_OUT, DT_AUDIO, "", "", 0, ""},
                                {"Output 4", DR_OUT, DT_AUDIO, "", "", 0, ""},
                            });
    // Output is the last row, index 5, whereas ug_switch2 has it at index 1. Code that addresses
    // plugs by index cannot treat the two classes alike.
    ug_obs_USwitch2_v1 old_switch2;
    expect_pins(old_switch2, std::vector<pin_row>{
                                 {"Choice", DR_IN, DT_ENUM, "0", "1,2,3,4", 1, ""},
                                 {"Input 1", DR_IN, DT_AUDIO, "", "", 0x200, ""},
                                 {"Input 2", DR_IN, DT_AUDIO, "", "", 0x200, ""},
                                 {"Input 3", DR_IN, DT_AUDIO, "", "", 0x200, ""},
                                 {"Input 4", DR_IN, DT_AUDIO, "", "", 0x200, ""},
                                 {"Output", DR_OUT, DT_AUDIO, "", "", 0, ""},
                             });
    // The row below takes a pointer into this string, so it has to live until the comparison is
    // finished.
    const std::string controllers(kMidiControllerIdList);
    ug_obs_UPushButton button;
    expect_pins(
        button,
        std::vector<pin_row>{
            {"Channel", DR_IN, DT_ENUM, "0", "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 3,
             "MIDI Channel"},
            {"MIDI In", DR_IN, DT_MIDI, "0", "", 0,
             "Use this to automate the control from a MIDI sequence"},
            {"MIDI Out", DR_OUT, DT_MIDI, "", "", 0,
             "Sends MIDI controller messages when control is changed"},
            {"MIDI Controller ID", DR_PARAMETER, DT_ENUM, "11", controllers.c_str(), 1,
             "Sets which MIDI controller this sends/responds to"},
            {"Ignore Program Change", DR_PARAMETER, DT_BOOL, "0", "", 0,
             "Prevents this control responding to patch changes from 'Patch Select' module"},
            {"MIDI NRPN", DR_PARAMETER, DT_ENUM, "0", "range 0,16255", 0,
             "Used with Controller 99 and 101 to provide user definable controllers"},
            {"Signal Out", DR_OUT, DT_AUDIO, "", "", 0, ""},
            {"Inverse Out", DR_OUT, DT_AUDIO, "", "", 0, ""},
            {"Lo Value", DR_PARAMETER, DT_AUDIO, "0", "", 0, ""},
            {"Hi Value", DR_PARAMETER, DT_AUDIO, "10", "", 0, ""},
            {"Toggle", DR_PARAMETER, DT_BOOL, "0", "", 0, "One click for ON one for OFF"},
        });
}

TEST(LogicPins, TheFamilyServesItsRowsAndEveryUnitNamesItsClass) {
    struct row {
        const char* type;
        int id;
        const char* unit_class;
    };
    // The order matters, because the loop compares by position; the rows run by ascending id, with
    // gaps. The class name is no unique key: ids 34 and 38 both expect ug_switch, so the 21 rows
    // name 20 different classes.
    const std::vector<row> expected = {
        {"Thrasher", 22, "UThrasher"},
        {"Switch", 23, "ug_obs_USwitch_v1"},
        {"Switch2", 24, "ug_obs_USwitch2_v1"},
        {"Button", 33, "ug_obs_UPushButton"},
        {"Z-Filter obsolete", 34, "ug_switch"},
        {"Switch (1->Many)", 38, "ug_switch"},
        {"Switch (Many->1)", 39, "ug_switch2"},
        {"AND Gate", 52, "ug_logic_AND"},
        {"OR Gate", 53, "ug_logic_OR"},
        {"XOR Gate", 54, "ug_logic_XOR"},
        {"NAND Gate", 55, "ug_logic_NAND"},
        {"NOT Gate", 56, "ug_logic_not"},
        {"NOR Gate", 57, "ug_logic_NOR"},
        {"Freq Response Test", 59, "UFreqResp"},
        {"Fixed Values", 62, "ug_fixed_values"},
        {"Binary Counter", 82, "ug_logic_Bin_Count"},
        {"Decade Counter", 83, "ug_logic_decade"},
        {"Shift Register", 85, "ug_logic_shift"},
        {"Step Counter", 93, "ug_logic_counter"},
        {"Voltage To List", 99, "ug_voltage_to_enum"},
        {"OS Command", 110, "ug_system_command"},
    };
    const auto classes = logic_unit_classes();
    // This has to stop the test on a mismatch, since the loop indexes `classes` by the size of
    // `expected` and would read past the end of a shorter list.
    ASSERT_EQ(classes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].type);
        EXPECT_EQ(classes[i].type_name, expected[i].type);
        EXPECT_EQ(classes[i].row, expected[i].id);
        EXPECT_EQ(classes[i].unit_class, expected[i].unit_class);
        EXPECT_TRUE(classes[i].runs);
        auto unit = classes[i].create();
        // A null unit would be dereferenced on the next line. The assertion leaves the whole test,
        // so the rows after a failing one are not checked.
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->unit_class_name(), expected[i].unit_class);
        // Checks the second way of making a unit. A class that inherited create_instance from
        // another unit could pass the check above and still produce the wrong type here.
        EXPECT_EQ(unit->create_instance()->unit_class_name(), expected[i].unit_class);
    }
}

}  // namespace
