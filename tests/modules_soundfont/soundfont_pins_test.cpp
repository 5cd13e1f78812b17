/*
 * Compares the pins that the three SoundFont units describe, and the list of their classes, with
 * fixed tables. A pin test creates a unit, lets it fill a list of pins and matches that list with
 * its rows for direction, type, default, flags and hint. The last test goes through the class list
 * and its create functions instead.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/pin_table.h"
#include "engine/plug_types.h"
#include "modules/signal/soundfont/soundfont_unit_classes.h"
#include "modules/signal/soundfont/ug_osc_sf.h"
#include "modules/signal/soundfont/ug_sample_player.h"
#include "modules/signal/soundfont/ug_sample_player2.h"

namespace {

using pin_test::pin_row;

// The hint texts are shared by the rows below, so the units must give the same wording for the
// same pin.
constexpr const char* kBankHint =
    "Provides external choice of bank. NOTE: Changing bank via external control only works "
    "while audio engine is running";
constexpr const char* kPatchHint =
    "Provides external choice of patch. NOTE: Changing patch via external control only works "
    "while audio engine is running";
constexpr const char* kFileHint =
    "A Soundfont-2 (*.sf2) file. (Use a 'Audio In' module for wave files, *.wav)";

// Builds the unit on its own, with no engine or rig, so describe_plugs must work on a unit that
// was never started. The pins are returned by value and outlive the unit.
template <class Unit>
std::vector<InterfaceObject> pins_of() {
    Unit unit;
    std::vector<InterfaceObject> pins;
    unit.describe_plugs(pins);
    return pins;
}

TEST(SoundfontPins, Oscillator) {
    // The rows stand in the order in which the unit describes its pins. Inserting a pin in the
    // middle would shift those after it.
    const pin_row rows[] = {
        {"Unused", DR_PARAMETER, DT_TEXT, "", "sf2", 0x112, kFileHint},
        {"Bank", DR_IN, DT_ENUM, "0", "1,2,3", 0, kBankHint},
        {"Patch", DR_IN, DT_ENUM, "0", "1,2,3", 0, kPatchHint},
        {"Gate", DR_IN, DT_AUDIO, "0", "", 0x1, "Triggers the sample when greater then 0 V "},
        {"Pitch", DR_IN, DT_AUDIO, "5", "100, 0, 10, 0", 0x1, "1 Volt per Octave, 5V = Middle A"},
        {"Velocity", DR_IN, DT_AUDIO, "8", "100, 0, 10, 0", 0x1,
         "Chooses between velocity-split samples in soundfont file (if any)"},
        {"Left (mono)", DR_OUT, DT_AUDIO, "", "", 0, ""},
        {"Right", DR_OUT, DT_AUDIO, "", "", 0, ""},
    };
    pin_test::expect_pins(pins_of<ug_osc_sf>(), rows);
}

TEST(SoundfontPins, Player) {
    // Unlike the oscillator, this unit places its outputs before Bank and Patch.
    const pin_row rows[] = {
        {"MIDI In", DR_IN, DT_MIDI, "0", "", 0, ""},
        {"Left Out", DR_OUT, DT_AUDIO, "", "", 0, ""},
        {"Right Out", DR_OUT, DT_AUDIO, "", "", 0, ""},
        {"Bank", DR_IN, DT_ENUM, "0", "1,2,3", 0, kBankHint},
        {"Patch", DR_IN, DT_ENUM, "0", "1,2,3", 0, kPatchHint},
    };
    pin_test::expect_pins(pins_of<ug_sample_player2>(), rows);
}

TEST(SoundfontPins, ObsoletePlayer) {
    // Here the file name is an input with a default text, while the oscillator has it as a
    // parameter without one.
    const pin_row rows[] = {
        {"File Name", DR_IN, DT_TEXT, "SoundFont", "sf2", 0x10, kFileHint},
        {"Left Out", DR_OUT, DT_AUDIO, "", "", 0, ""},
        {"Right Out", DR_OUT, DT_AUDIO, "", "", 0, ""},
    };
    pin_test::expect_pins(pins_of<ug_sample_player>(), rows);
}

TEST(SoundfontPins, EveryRowOfTheFamilyIsListed) {
    const auto classes = soundfont_unit_classes();
    // Asserted rather than expected, because the loop below uses the same index for the three rows
    // of expected.
    ASSERT_EQ(classes.size(), 3u);
    const struct {
        const char* type;
        int row;
        const char* unit_class;
    } expected[] = {
        {"Sample Player obsolete", 27, "ug_sample_player"},
        {"Soundfont Player", 86, "ug_sample_player2"},
        {"Soundfont Oscillator", 114, "ug_osc_sf"},
    };
    for (size_t i = 0; i < classes.size(); ++i) {
        SCOPED_TRACE(expected[i].type);
        EXPECT_EQ(classes[i].type_name, expected[i].type);
        EXPECT_EQ(classes[i].row, expected[i].row);
        EXPECT_EQ(classes[i].unit_class, expected[i].unit_class);
        const auto unit = classes[i].create();
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->unit_class_name(), expected[i].unit_class);
        // A unit must be able to create another of its own class. One that inherited
        // create_instance from a different unit would report that unit's name here.
        EXPECT_EQ(unit->create_instance()->unit_class_name(), expected[i].unit_class);
    }
}

}  // namespace
