// Pin tables of the wave-file and sound-card units, text by text, and the module-table rows
// the family serves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pin_table.h"
#include "modules/signal/wave_file/ug_soundcard_in.h"
#include "modules/signal/wave_file/ug_soundcard_out.h"
#include "modules/signal/wave_file/ug_wave_in.h"
#include "modules/signal/wave_file/ug_wave_out.h"
#include "modules/signal/wave_file/ug_wave_player.h"
#include "modules/signal/wave_file/ug_wave_recorder.h"
#include "modules/signal/wave_file/wave_file_unit_classes.h"

namespace {

using pin_test::pin_row;

constexpr const char* kFileHint =
    "Enter the .WAV filename.  Check the menu 'Audio - Preferences' for the default directory.";

// Describes the pins of a bare unit, default-constructed and attached to no engine. The unit is
// gone when the vector is returned, so the descriptions must not depend on it staying alive.
template <class Unit>
std::vector<InterfaceObject> pins_of() {
    Unit unit;
    std::vector<InterfaceObject> pins;
    unit.describe_plugs(pins);
    return pins;
}

TEST(WaveFilePins, AudioInAndWavePlayer) {
    // The order of the rows is part of the check, because units are wired and given values by plug
    // index. Mode stands last, which lets the Wave Player reuse the front of this table.
    const pin_row audio_in[] = {
        {"Gate", DR_IN, DT_AUDIO, "1", "", 0x1, "Triggers wave file playback"},
        {"Pitch Shift", DR_IN, DT_AUDIO, "5", "100, 0, 10, 0", 0x1,
         "1 Volt per Octave, 5V = Original Pitch"},
        {"Left Out", DR_OUT, DT_AUDIO, "", "", 0, ""},
        {"Right Out", DR_OUT, DT_AUDIO, "", "", 0, ""},
        {"File Name", DR_IN, DT_TEXT, "Wavefile", "wav", 0x10, kFileHint},
        {"Mode", DR_IN, DT_ENUM, "1", "File,Soundcard In", 0,
         "Selects either live audio or Wave file playback"},
    };
    pin_test::expect_pins(pins_of<ug_wave_in>(), audio_in);
    // The first five rows only: the Wave Player has the pins of Audio In without the Mode choice.
    pin_test::expect_pins(pins_of<ug_wave_player>(), std::span<const pin_row>(audio_in, 5));
}

TEST(WaveFilePins, AudioOutAndWaveRecorder) {
    // The pins that both output units share are named once here and put in each unit's own order
    // further down.
    const pin_row left = {"Left (Mono)", DR_IN, DT_AUDIO, "", "", 0x200, ""};
    const pin_row right = {"Right", DR_IN, DT_AUDIO, "", "", 0x200, ""};
    const pin_row name = {"File Name", DR_IN, DT_TEXT, "Wavefile", "wav", 0x10, kFileHint};
    const pin_row mode = {"Mode",
                          DR_IN,
                          DT_ENUM,
                          "1",
                          "File,Speaker,No Audio",
                          0,
                          "'File' mode directs output to a WAV file, 'Speaker' to the default "
                          "DirectSound device"};
    // Sample Time lands at index 4 in both tables below, although the row before it differs. The
    // round-trip test sets the recorder's length through that number.
    const pin_row time = {
        "Sample Time", DR_PARAMETER, DT_DOUBLE, "4", "", 0, "Sets length of WAV file, in seconds"};
    const pin_row play = {"Play Wavefile",
                          DR_PARAMETER,
                          DT_BOOL,
                          "1",
                          "",
                          0,
                          "Plays sound once it is written to file (only applies to 'File' mode)"};
    const pin_row stats = {"Report Stats",
                           DR_PARAMETER,
                           DT_BOOL,
                           "0",
                           "",
                           0,
                           "After writing to File, shows efficiency statistics"};
    const pin_row format = {"Format",
                            DR_PARAMETER,
                            DT_ENUM,
                            "0",
                            "16 bit, 32 bit float",
                            0,
                            "Sets the file format when recording to disk"};
    const pin_row audio_out[] = {left, right, name, mode, time, play, stats, format};
    // The recorder has no Mode pin. Format takes its place at index 3, which keeps Sample Time,
    // Play Wavefile and Report Stats at indexes 4 to 6, as in Audio Out.
    const pin_row recorder[] = {left, right, name, format, time, play, stats};
    pin_test::expect_pins(pins_of<ug_wave_out>(), audio_out);
    pin_test::expect_pins(pins_of<ug_wave_recorder>(), recorder);
}

TEST(WaveFilePins, SoundCardUnitsHaveTwelveChannels) {
    std::vector<pin_row> in_rows;
    std::vector<pin_row> out_rows;
    static const char* const kNames[] = {"1", "2", "3", "4",  "5",  "6",
                                         "7", "8", "9", "10", "11", "12"};
    // Builds both tables in one pass, so channel n has the same name and index on the input and
    // the output card. Only the direction and the 0x200 flag of the output card's pins differ.
    for (const char* n : kNames) {
        in_rows.push_back({n, DR_OUT, DT_AUDIO, "", "", 0, ""});
        out_rows.push_back({n, DR_IN, DT_AUDIO, "", "", 0x200, ""});
    }
    pin_test::expect_pins(pins_of<ug_soundcard_in>(), in_rows);
    pin_test::expect_pins(pins_of<ug_soundcard_out>(), out_rows);
}

TEST(WaveFilePins, OutputUnitsEndThePolyphonyWalks) {
    // The flag is asked of a fresh unit, so it has to be set by construction alone, without an
    // engine or a describe_plugs call.
    EXPECT_TRUE(ug_soundcard_out().has_flag(UGF_POLYPHONY_WALL));
    EXPECT_TRUE(ug_wave_out().has_flag(UGF_POLYPHONY_WALL));
    EXPECT_TRUE(ug_wave_recorder().has_flag(UGF_POLYPHONY_WALL));
    // Units that bring sound in must not carry the flag, or it would no longer tell the outputs
    // apart.
    EXPECT_FALSE(ug_wave_in().has_flag(UGF_POLYPHONY_WALL));
    EXPECT_FALSE(ug_soundcard_in().has_flag(UGF_POLYPHONY_WALL));
}

TEST(WaveFilePins, EveryRowOfTheFamilyIsListedWithItsClass) {
    struct row {
        const char* type;
        int id;
        const char* unit_class;
    };
    // Listed by ascending id. The table from wave_file_unit_classes() is compared index by index,
    // so a new class has to be added at the same place in both.
    const row expected[] = {
        {"Audio Out", 1, "ug_wave_out"},        {"Audio In", 29, "ug_wave_in"},
        {"Sound Out", 115, "ug_soundcard_out"}, {"Sound In", 116, "ug_soundcard_in"},
        {"Wave Player", 122, "ug_wave_player"}, {"Wave Recorder", 123, "ug_wave_recorder"},
    };
    const auto classes = wave_file_unit_classes();
    // Has to stop the test on a mismatch, because the loop runs over classes and uses the same
    // index into expected.
    ASSERT_EQ(classes.size(), std::size(expected));
    for (size_t i = 0; i < classes.size(); ++i) {
        SCOPED_TRACE(expected[i].type);
        EXPECT_EQ(classes[i].type_name, expected[i].type);
        EXPECT_EQ(classes[i].row, expected[i].id);
        EXPECT_EQ(classes[i].unit_class, expected[i].unit_class);
        const std::unique_ptr<ug_base> unit = classes[i].create();
        // Stops here on a null unit, since the next lines call through the pointer.
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->unit_class_name(), expected[i].unit_class);
        // A unit made from another unit must report the same class as its source; a subclass that
        // inherited its parent's create_instance would show up here.
        EXPECT_EQ(unit->create_instance()->unit_class_name(), expected[i].unit_class);
        EXPECT_TRUE(classes[i].runs);
    }
}

}  // namespace
