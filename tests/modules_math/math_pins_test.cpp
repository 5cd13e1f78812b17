// The pin tables of the math family, text by text, and the module-table rows each class serves.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pin_table.h"
#include "modules/signal/math/math_unit_classes.h"
#include "modules/signal/math/ug_clipper.h"
#include "modules/signal/math/ug_combobox.h"
#include "modules/signal/math/ug_comparator.h"
#include "modules/signal/math/ug_denormal_detect.h"
#include "modules/signal/math/ug_denormal_stop.h"
#include "modules/signal/math/ug_inverter.h"
#include "modules/signal/math/ug_math_ceil.h"
#include "modules/signal/math/ug_math_div.h"
#include "modules/signal/math/ug_math_floor.h"
#include "modules/signal/math/ug_math_mult.h"
#include "modules/signal/math/ug_math_sub.h"
#include "modules/signal/math/ug_monostable.h"
#include "modules/signal/math/ug_multiplier.h"
#include "modules/signal/math/ug_peak_det.h"
#include "modules/signal/math/ug_quantiser.h"
#include "modules/signal/math/ug_rectifier.h"
#include "modules/signal/math/ug_sample_hold.h"

namespace {

using pin_test::pin_row;

// Needs no engine: describe_plugs only fills the list it is given, so a unit made on the stack
// will do.
void expect_unit_pins(ug_base& unit, const std::vector<pin_row>& expected) {
    std::vector<InterfaceObject> pins;
    unit.describe_plugs(pins);
    pin_test::expect_pins(pins, expected);
}

// The columns are name, direction, data type, default, list or range text, flags and description.
// The four classes that share this shape differ only in the flags of their inputs and in the
// description, which sits on the first input alone.
std::vector<pin_row> two_inputs(uint32_t flags1, uint32_t flags2, const char* description) {
    return {
        {"Input 1", DR_IN, DT_AUDIO, "8", "", flags1, description},
        {"Input 2", DR_IN, DT_AUDIO, "8", "", flags2, ""},
        {"Output", DR_OUT, DT_AUDIO, "0", "", 0, ""},
    };
}

TEST(MathPins, TheTwoInputProductsQuotientAndDifference) {
    ug_math_div div;
    ug_math_mult mult;
    ug_math_sub sub;
    ug_multiplier level;
    // The flags are passed per input because the classes differ there: the quotient and the plain
    // product mark their first input 0x200 and their second 0x1, the difference uses 0x1 twice and
    // the normalised product 0x200 twice.
    expect_unit_pins(div, two_inputs(0x200, 0x1, "Input 1 is Divided by Input 2"));
    expect_unit_pins(mult, two_inputs(0x200, 0x1, "The 2 inputs are Multiplied"));
    expect_unit_pins(sub, two_inputs(0x1, 0x1, "Input 2 is Subtracted from Input 1"));
    expect_unit_pins(level, two_inputs(0x200, 0x200,
                                       "The 2 inputs are Multiplied. Then 'normalised' eg 5V "
                                       "multiplied by 2 V = 1V, (5 * 2 ) / 10 "));
    // A zero on one input settles a product whatever the other input does, so both multiplying
    // classes report the short cut. A difference still depends on its other input, and the
    // quotient reports no short cut either.
    EXPECT_TRUE(mult.zero_short_circuit());
    EXPECT_TRUE(level.zero_short_circuit());
    EXPECT_FALSE(div.zero_short_circuit());
    EXPECT_FALSE(sub.zero_short_circuit());
}

TEST(MathPins, Quantiser) {
    ug_quantiser q;
    expect_unit_pins(
        q, {
               {"Signal In", DR_IN, DT_AUDIO, "0", "", 0x1, ""},
               {"Step Size", DR_IN, DT_AUDIO, "1", "", 0x1, "Quantisation step size in Volts"},
               {"Signal Out", DR_OUT, DT_AUDIO, "", "", 0, ""},
           });
    EXPECT_FALSE(q.zero_short_circuit());
}

TEST(MathPins, TheSixOneInOneOutClassesShareTheirTwoPins) {
    // The name "Signal in" has a small i here, unlike "Signal In" of the quantiser and the
    // clipper. The texts are compared as written, so unifying the spelling would fail this test.
    const std::vector<pin_row> expected = {
        {"Signal in", DR_IN, DT_AUDIO, "0", "", 0x1, ""},
        {"Signal Out", DR_OUT, DT_AUDIO, "", "", 0, ""},
    };
    std::vector<std::unique_ptr<ug_base>> units;
    units.push_back(std::make_unique<ug_inverter>());
    units.push_back(std::make_unique<ug_rectifier>());
    units.push_back(std::make_unique<ug_math_ceil>());
    units.push_back(std::make_unique<ug_math_floor>());
    units.push_back(std::make_unique<ug_denormal_detect>());
    units.push_back(std::make_unique<ug_denormal_stop>());
    for (auto& unit : units) {
        // Names the class in a failure message, since all six go through the same call below.
        SCOPED_TRACE(std::string(unit->unit_class_name()));
        expect_unit_pins(*unit, expected);
    }
}

TEST(MathPins, ClipperAndComparator) {
    ug_clipper clipper;
    // The defaults "5" and "-2" are the limits that apply when nothing is connected to these pins.
    // "Lo Limit" is the one pin of the clipper with a range text.
    expect_unit_pins(clipper, {
                                  {"Signal In", DR_IN, DT_AUDIO, "0", "", 0x1, ""},
                                  {"Hi Limit", DR_IN, DT_AUDIO, "5", "", 0x1,
                                   "Clips any input signal above this voltage"},
                                  {"Lo Limit", DR_IN, DT_AUDIO, "-2", "-100, 0, 0, -10", 0x1,
                                   "Clips any input signal below this voltage"},
                                  {"Signal Out", DR_OUT, DT_AUDIO, "", "", 0, ""},
                              });
    ug_comparator comparator;
    // The two output values come after the output pin and are parameters of type double, while
    // everything before them is audio. The order of the rows is the order of the plug numbers, so
    // a pin inserted in between would shift those that follow.
    expect_unit_pins(
        comparator,
        {
            {"Input A", DR_IN, DT_AUDIO, "8", "", 0x1,
             "The 2 inputs are compared.  The output goes either high or low depending"},
            {"Input B", DR_IN, DT_AUDIO, "8", "", 0x1, ""},
            {"Output", DR_OUT, DT_AUDIO, "0", "", 0, ""},
            {"Hi Out Val", DR_PARAMETER, DT_DOUBLE, "5", "", 0, ""},
            {"Lo Out Val", DR_PARAMETER, DT_DOUBLE, "-5", "", 0, ""},
        });
}

TEST(MathPins, ListEntryAppendsItsThreePinsToTheSixOfAControl) {
    ug_combobox list;
    std::vector<InterfaceObject> pins;
    list.describe_plugs(pins);
    // An ASSERT, because the loop indexes the first six pins and the copy below starts at the
    // seventh; with fewer pins both would read past the end.
    ASSERT_EQ(pins.size(), 9u);
    const std::vector<std::string> control_names = {
        "Channel",  "MIDI In", "MIDI Out", "MIDI Controller ID", "Ignore Program Change",
        "MIDI NRPN"};
    // For the inherited six only names and order are checked here. The remaining columns are
    // compared just for the three pins that the list adds.
    for (size_t i = 0; i < control_names.size(); ++i) {
        EXPECT_EQ(pins[i].Name(), control_names[i]);
    }
    // Copies pins 6 to 8. A list therefore numbers its own pins from 6, after those of the
    // control, and any pin added to the control would move them.
    const std::vector<InterfaceObject> own(pins.begin() + 6, pins.end());
    pin_test::expect_pins(
        own, std::vector<pin_row>{
                 {"Choice", DR_OUT, DT_ENUM, "", "", 0,
                  "Connect this to any input needing a list of values"},
                 {"Appearance", DR_PARAMETER, DT_ENUM, "0",
                  "Combo Box=0, LED Stack, Labeled LED Stack, Selector, Button Stack, Rotary "
                  "Switch, Rotary (No Text), Up/Down Select",
                  0, "Sets the appearance of the control"},
                 {"Show Title On Panel", DR_PARAMETER, DT_BOOL, "1", "", 0,
                  "Leaves control's title blank on Control Panel"},
             });
    // The flag is already set on a unit that was never opened or attached to an engine.
    EXPECT_TRUE(list.has_flag(UGF_NEVER_SUSPEND));
}

TEST(MathPins, PeakFollowerSampleAndHoldAndMonostable) {
    ug_peak_det peak;
    // Attack and decay have different defaults, 8 and 7, so swapping the two rows would be noticed
    // by value as well as by name.
    expect_unit_pins(peak, {
                               {"Signal in", DR_IN, DT_AUDIO, "0", "", 0x1, "Input signal"},
                               {"Attack", DR_IN, DT_AUDIO, "8", "", 0x1,
                                "Rate at which current_level rises to track input level"},
                               {"Decay", DR_IN, DT_AUDIO, "7", "", 0x1,
                                "Rate at which current_level falls to track input level"},
                               {"Signal Out", DR_OUT, DT_AUDIO, "0", "", 0, "current_level Signal"},
                           });
    ug_sample_hold hold;
    // The two inputs carry different flags: 0x200 for the audio and 0x1 for the hold signal.
    expect_unit_pins(
        hold, {
                  {"Audio", DR_IN, DT_AUDIO, "8", "", 0x200, ""},
                  {"Hold", DR_IN, DT_AUDIO, "8", "", 0x1, "Freezes input signal on leading edge"},
                  {"Output", DR_OUT, DT_AUDIO, "0", "", 0, ""},
              });
    ug_monostable mono;
    // By the scale in its description, 10 V for one second, the default pulse length of 0.1 V is a
    // hundredth of a second.
    expect_unit_pins(mono,
                     {
                         {"Signal in", DR_IN, DT_AUDIO, "0", "", 0x1, ""},
                         {"Pulse Length", DR_IN, DT_AUDIO, "0.1", "", 0x1, "10 Volt = 1 Second"},
                         {"Signal Out", DR_OUT, DT_AUDIO, "", "", 0, ""},
                     });
}

// One expected entry of the module table. The row number is what entries are looked up by; several
// type names may share a unit class. The string views point at literals, which live as long as the
// program.
struct row_case {
    std::string_view type_name;
    int row;
    std::string_view unit_class;
    bool runs;
};

TEST(MathUnitClasses, EveryRowOfTheFamilyIsListedOnceWithItsClass) {
    // Twenty-seven rows but fewer classes: ug_inverter alone serves seven of them and
    // ug_multiplier two. The last three entries belong to classes whose pins are not compared in
    // the tests above.
    const row_case expected[] = {
        {"Level Adj", 11, "ug_multiplier", true},
        {"Ring Modulator", 61, "ug_multiplier", true},
        {"Multiply", 106, "ug_math_mult", true},
        {"Divide", 107, "ug_math_div", true},
        {"Subtract", 108, "ug_math_sub", true},
        {"Quantiser", 103, "ug_quantiser", true},
        {"Inverter", 26, "ug_inverter", true},
        {"Phaser", 66, "ug_inverter", true},
        {"UConverter_SB", 69, "ug_inverter", true},
        {"UConverter_BS", 70, "ug_inverter", true},
        {"UConverter_SB_Midi", 72, "ug_inverter", true},
        {"UConverter_BS_Midi", 73, "ug_inverter", true},
        {"Tester", 75, "ug_inverter", true},
        {"Rectifier", 51, "ug_rectifier", true},
        {"Ceil", 112, "ug_math_ceil", true},
        {"Floor", 111, "ug_math_floor", true},
        {"Denormal Cleaner", 104, "ug_denormal_stop", true},
        {"Denormal Detector", 105, "ug_denormal_detect", true},
        {"Clipper", 19, "ug_clipper", true},
        {"Comparator", 98, "ug_comparator", true},
        {"List Entry", 7, "ug_combobox", true},
        {"Peak Follower", 41, "ug_peak_det", true},
        {"Sample and Hold", 65, "ug_sample_hold", true},
        {"Monostable", 89, "ug_monostable", true},
        {"VCA", 13, "ug_vca", true},
        {"X-Mix", 36, "ug_cross_fade", true},
        {"Pan", 37, "ug_pan", true},
    };
    // Kept in a local for the whole test, because found points into it.
    const auto listed = math_unit_classes();
    // The equal count completes the check: when as many entries are listed as expected, and each
    // expected row is distinct and found, no entry can be listed twice and none can be extra. It
    // is an ASSERT since the rest would only repeat the failure row by row.
    ASSERT_EQ(listed.size(), std::size(expected));
    std::set<int> rows;
    for (const row_case& c : expected) {
        SCOPED_TRACE(std::string(c.type_name));
        const BuiltUnitClass* found = nullptr;
        for (const BuiltUnitClass& entry : listed) {
            // Looked up by row number, so the order in which the classes are listed does not
            // matter.
            if (entry.row == c.row) {
                found = &entry;
            }
        }
        // Stops the test here, as the lines below read through the pointer.
        ASSERT_NE(found, nullptr);
        // insert reports false for a number seen before. This guards the table above against
        // naming a row twice, which would leave another row unchecked while the counts still
        // agree.
        EXPECT_TRUE(rows.insert(c.row).second);
        EXPECT_EQ(found->type_name, c.type_name);
        EXPECT_EQ(found->unit_class, c.unit_class);
        EXPECT_EQ(found->runs, c.runs);
        // Calls the entry's own factory, so an entry whose text names one class while its function
        // makes another is caught by comparing the name the unit itself gives.
        const std::unique_ptr<ug_base> unit = found->create();
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->unit_class_name(), c.unit_class);
        // A unit also has to produce a fresh one of its own class. A class derived from another
        // that did not override create_instance would return its parent, and the name would show
        // it.
        const std::unique_ptr<ug_base> copy = unit->create_instance();
        EXPECT_EQ(copy->unit_class_name(), c.unit_class);
    }
}

}  // namespace
