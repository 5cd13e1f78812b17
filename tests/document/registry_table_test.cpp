// The built-in module table as the registry holds it: every row's numeric id, id text, type id,
// display name, group, flags and classes, the lookups by type id and by id text, the creators
// of each type and the registration of unit classes after the build.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/cug.h"
#include "document/module_registry.h"
#include "document/module_table.h"
#include "document/string_table.h"
#include "engine/ug_container.h"
#include "engine/ug_io_mod.h"
#include "module_test_support.h"

namespace {

using module_test::InstalledRegistry;

// One expected row. The id is the lookup key: it is used both as the position in the registry and
// as the index into module_table(), so it has to equal the row's place in the table. The texts
// must be non-null, since they are compared as strings and the first character of unit_class is
// read directly.
struct ExpectedRow {
    int id;
    const char* type_id;
    const char* display_name;
    const char* group;
    uint32_t flags;
    const char* document_class;
    const char* unit_class;  // "" for a type without an engine unit
};

// The module table, row by row.
const ExpectedRow kExpectedRows[] = {
    {0, "Oscillator", "Oscillator", "Waveform", 0x100, "CUG", "ug_oscillator2"},
    {1, "Audio Out", "Audio Out", "", 0x108, "CUG", "ug_wave_out"},
    {2, "ADSR", "ADSR", "Waveform", 0x100, "CUG", "ug_adsr"},
    {3, "Container", "Container", "", 0x103, "CContainer", "ug_container"},
    {4, "IO Mod", "IO Mod", "", 0x106, "CUG", "ug_io_mod"},
    {5, "Slider", "Slider", "", 0x180, "Ctl_Slider", "ug_slider"},
    {6, "Text Entry", "Text Entry", "", 0x180, "Ctl_Text", "ug_text_entry"},
    {7, "List Entry", "List Entry", "", 0x180, "Ctl_Combo", "ug_combobox"},
    {8, "MIDI Player", "MIDI Player", "", 0x100, "CUG", "ug_midi_player"},
    {9, "Midi to CV", "Midi to CV", "", 0x120, "CUG", "ug_midi_to_cv"},
    {10, "SAMPLE Adder", "SAMPLE Adder", "", 0x008, "CUG", "ug_oscillator2"},
    {11, "Level Adj", "Level Adj", "", 0x100, "CUG", "ug_multiplier"},
    {12, "SV Filter", "SV Filter", "", 0x100, "CUG", "ug_filter_sv"},
    {13, "VCA", "VCA", "", 0x100, "CUG", "ug_vca"},
    {14, "Drum Trigger", "Drum Trigger", "", 0x120, "CUG", "ug_drum_trigger"},
    {15, "Patch Select", "Patch Select", "", 0x100, "Ctl_PatchSel", "ug_patch_sel"},
    {16, "MIDI In", "MIDI In", "", 0x100, "CUG", "ug_midi_in"},
    {17, "Delay", "Delay", "", 0x100, "CUG", "ug_delay"},
    {18, "MIDI Adder(obsolete)", "MIDI Adder(obsolete)", "", 0x008, "CUG", "ug_adder_midi"},
    {19, "Clipper", "Clipper", "", 0x100, "CUG", "ug_clipper"},
    {20, "Monitor", "Monitor", "", 0x180, "Ctl_tty", "ug_monitor"},
    {21, "Filter2 obsolete", "Filter2 obsolete", "", 0x100, "CUG", "ug_filter_biquad"},
    {22, "Thrasher", "Thrasher", "", 0x100, "CUG", "UThrasher"},
    {23, "Switch", "Switch", "", 0x108, "CUG", "ug_obs_USwitch_v1"},
    {24, "Switch2", "Switch2", "", 0x108, "CUG", "ug_obs_USwitch2_v1"},
    {25, "Filter obs", "Filter obs", "", 0x108, "CUG", "ug_filter_biquad"},
    {26, "Inverter", "Inverter", "", 0x100, "CUG", "ug_inverter"},
    {27, "Sample Player obsolete", "Sample Player obsolete", "", 0x128, "CUG", "ug_sample_player"},
    {28, "Notesource", "Notesource", "", 0x008, "CUG", "ug_notesource"},
    {29, "Audio In", "Audio In", "", 0x108, "CUG", "ug_wave_in"},
    {30, "MIDI Out", "MIDI Out", "", 0x100, "CUG", "ug_midi_out"},
    {31, "Controllers", "Controllers", "", 0x100, "CUG", "ug_midi_controllers"},
    {32, "VoiceMonitor", "VoiceMonitor", "", 0x108, "CUG", "ug_voice_monitor"},
    {33, "Button", "Button", "", 0x188, "Ctl_PushButton", "ug_obs_UPushButton"},
    {34, "Z-Filter obsolete", "Z-Filter obsolete", "", 0x100, "CUG", "ug_switch"},
    {35, "Panel Group", "Panel Group", "", 0x080, "CPanelBox2", ""},
    {36, "X-Mix", "X-Mix", "", 0x100, "CUG", "ug_cross_fade"},
    {37, "Pan", "Pan", "", 0x100, "CUG", "ug_pan"},
    {38, "Switch (1->Many)", "Switch (1->Many)", "", 0x100, "CSwitch", "ug_switch"},
    {39, "Switch (Many->1)", "Switch (Many->1)", "", 0x100, "CSwitch", "ug_switch2"},
    {40, "VST Plugin", "VST Plugin", "", 0x108, "Ctl_VST_Plugin", "ug_vst_plugin"},
    {41, "Peak Follower", "Peak Follower", "", 0x100, "CUG", "ug_peak_det"},
    {42, "Line", "Line", "", 0x108, "CUG", ""},
    {43, "Group", "Group", "", 0x088, "CUG", ""},
    {44, "Step Sequencer", "Step Sequencer", "", 0x180, "CStepSeq2", "ug_step_sequencer"},
    {45, "LED Indicator", "LED Indicator", "", 0x008, "CLED", "ug_led"},
    {46, "Drum Sequencer", "Drum Sequencer", "", 0x180, "CDrumSeq", "ug_step_sequencer"},
    {47, "WaveShaper", "WaveShaper", "", 0x180, "Ctl_WaveShape", "ug_wave_shaper"},
    {48, "Moog Filter", "Moog Filter", "", 0x100, "CUG", "ug_filter_biquad"},
    {49, "LED Indicator", "LED Indicator", "", 0x180, "Ctl_LED", "ug_led"},
    {50, "8 Stage Env", "", "Waveform", 0x100, "CUG", "ug_8_stage"},
    {51, "Rectifier", "Rectifier", "", 0x100, "CUG", "ug_rectifier"},
    {52, "AND Gate", "AND Gate", "", 0x100, "CUG", "ug_logic_AND"},
    {53, "OR Gate", "OR Gate", "", 0x100, "CUG", "ug_logic_OR"},
    {54, "XOR Gate", "XOR Gate", "", 0x100, "CUG", "ug_logic_XOR"},
    {55, "NAND Gate", "NAND Gate", "", 0x100, "CUG", "ug_logic_NAND"},
    {56, "NOT Gate", "NOT Gate", "", 0x100, "CUG", "ug_logic_not"},
    {57, "NOR Gate", "NOR Gate", "", 0x100, "CUG", "ug_logic_NOR"},
    {58, "1 Pole LP", "1 Pole LP", "", 0x100, "CUG", "ug_filter_1pole"},
    {59, "Freq Response Test", "Freq Response Test", "", 0x100, "Ctl_FreqResp", "UFreqResp"},
    {60, "Peak Meter", "Peak Meter", "", 0x180, "Ctl_PeakMeter", "ug_peak_meter"},
    {61, "Ring Modulator", "Ring Modulator", "", 0x100, "CUG", "ug_multiplier"},
    {62, "Fixed Values", "Fixed Values", "", 0x100, "CUG", "ug_fixed_values"},
    {63, "Scope", "Scope", "", 0x180, "Ctl_Scope", "ug_scope"},
    {64, "KeyBoard", "KeyBoard", "", 0x180, "Ctl_Keyboard2", "ug_midi_keyboard"},
    {65, "Sample and Hold", "Sample and Hold", "", 0x100, "CUG", "ug_sample_hold"},
    {66, "Phaser", "Phaser", "", 0x100, "CUG", "ug_inverter"},
    {67, "All Pass", "All Pass", "", 0x100, "CUG", "ug_filter_allpass"},
    {68, "Freq Analyser", "Freq Analyser", "", 0x180, "Ctl_FreqAn", "ug_freq_anal"},
    {69, "UConverter_SB", "UConverter_SB", "", 0x008, "CUG", "ug_inverter"},
    {70, "UConverter_BS", "UConverter_BS", "", 0x008, "CUG", "ug_inverter"},
    {71, "Float Adder", "Float Adder", "", 0x008, "CUG", "ug_adder"},
    {72, "UConverter_SB_Midi", "UConverter_SB_Midi", "", 0x008, "CUG", "ug_inverter"},
    {73, "UConverter_BS_Midi", "UConverter_BS_Midi", "", 0x008, "CUG", "ug_inverter"},
    {74, "MIDI Adder2", "MIDI Adder2", "", 0x008, "CUG", "ug_adder_midi"},
    {75, "Tester", "Tester", "", 0x100, "CUG", "ug_inverter"},
    {76, "WaveShaper2", "WaveShaper2", "", 0x180, "Ctl_WaveShape2", "ug_wave_shaper"},
    {77, "MIDI Monitor", "MIDI Monitor", "", 0x180, "Ctl_tty", "ug_midi_monitor"},
    {78, "GenProg", "GenProg", "", 0x100, "Ctl_GenProg", "ug_genprog"},
    {79, "GenProg Trigger", "GenProg Trigger", "", 0x100, "CUG", "ug_genprog_trigger"},
    {80, "1 KHz Tone", "1 KHz Tone", "", 0x100, "CUG", "ug_test_tone"},
    {81, "MIDI Recorder", "MIDI Recorder", "", 0x100, "CUG", "ug_midi_recorder"},
    {82, "Binary Counter", "Binary Counter", "", 0x100, "CUG", "ug_logic_Bin_Count"},
    {83, "Decade Counter", "Decade Counter", "", 0x100, "CUG", "ug_logic_decade"},
    {84, "Trigger to MIDI", "Trigger to MIDI", "", 0x100, "CUG", "ug_cv_midi"},
    {85, "Shift Register", "Shift Register", "", 0x100, "CUG", "ug_logic_shift"},
    {86, "Soundfont Player", "Soundfont Player", "", 0x1A0, "Ctl_SamplePlay2", "ug_sample_player2"},
    {87, "Phase Dist Osc", "Phase Dist Osc", "Waveform", 0x100, "CUG", "ug_oscillator_pd"},
    {88, "New Osc", "New Osc", "", 0x100, "CUG", "ug_oscillator2"},
    {89, "Monostable", "Monostable", "", 0x100, "CUG", "ug_monostable"},
    {90, "MIDI Automator", "MIDI Automator", "", 0x500, "CMidiAutomator", "ug_midi_automator"},
    {91, "MIDI Automator Output", "MIDI Automator Output", "", 0x008, "CUG",
     "ug_midi_automator_out"},
    {92, "MIDI Filter", "MIDI Filter", "", 0x100, "CUG", "ug_midi_filter"},
    {93, "Step Counter", "Step Counter", "", 0x100, "CUG", "ug_logic_counter"},
    {94, "VST Input", "VST Input", "", 0x008, "CUG", "ug_vst_in"},
    {95, "VST Output", "VST Output", "", 0x008, "CUG", "ug_vst_out"},
    {96, "Multistage Env", "Multistage Env", "", 0x180, "Ctl_Env_Edit", "ug_envelope_ms"},
    {97, "Tabbed Box", "Tabbed Box", "", 0x080, "CTabBox", ""},
    {98, "Comparator", "Comparator", "", 0x100, "CUG", "ug_comparator"},
    {99, "Voltage To List", "Voltage To List", "", 0x100, "CUG", "ug_voltage_to_enum"},
    {100, "Volt Meter", "Volt Meter", "", 0x180, "Ctl_VoltMeter", "ug_volt_meter"},
    {101, "1 Pole HP", "1 Pole HP", "", 0x100, "CUG", "ug_filter_1pole_hp"},
    {102, "Sub Panel", "Sub Panel", "", 0x080, "CPortal", ""},
    {103, "Quantiser", "Quantiser", "", 0x100, "CUG", "ug_quantiser"},
    {104, "Denormal Cleaner", "Denormal Cleaner", "", 0x100, "CUG", "ug_denormal_stop"},
    {105, "Denormal Detector", "Denormal Detector", "", 0x100, "CUG", "ug_denormal_detect"},
    {106, "Multiply", "Multiply", "", 0x100, "CUG", "ug_math_mult"},
    {107, "Divide", "Divide", "", 0x100, "CUG", "ug_math_div"},
    {108, "Subtract", "Subtract", "", 0x100, "CUG", "ug_math_sub"},
    {109, "Parametric EQ", "Parametric EQ", "", 0x100, "CUG", "ug_filter_eq_parametric"},
    {110, "OS Command", "OS Command", "", 0x100, "CUG", "ug_system_command"},
    {111, "Floor", "Floor", "", 0x100, "CUG", "ug_math_floor"},
    {112, "Ceil", "Ceil", "", 0x100, "CUG", "ug_math_ceil"},
    {113, "Plugin", "Plugin", "", 0x100, "CPlugin", "ug_plugin"},
    {114, "Soundfont Oscillator", "Soundfont Osc", "Waveform", 0x180, "Cosc_sf", "ug_osc_sf"},
    {115, "Sound Out", "Sound Out", "", 0x100, "CUG", "ug_soundcard_out"},
    {116, "Sound In", "Sound In", "", 0x100, "CUG", "ug_soundcard_in"},
    {117, "Delay2", "Delay2", "", 0x100, "CUG", "ug_delay2"},
    {118, "Voice Combiner", "Voice Combiner", "", 0x100, "CUG", "ug_voice_combiner"},
    {119, "Free Control", "Free Control", "", 0x080, "control_ob", ""},
    {120, "Control Group", "Control Group", "", 0x088, "control_group_ob", ""},
    {121, "Control Plugs", "Control Plugs", "", 0x100, "CControlPlugs", "ug_control_plugs"},
    {122, "Wave Player", "Wave Player", "", 0x100, "CUG", "ug_wave_player"},
    {123, "Wave Recorder", "Wave Recorder", "", 0x100, "CUG", "ug_wave_recorder"},
    {124, "Feedback Delay", "Feedback Delay", "", 0x100, "CFeedbackDelay", "ug_feedback_delay"},
    {125, "Feedback Delay Output", "Feedback Delay Output", "", 0x008, "CUG",
     "ug_feedback_delay_out"},
};

// Builds a registry with default options and compares it with the expected rows, fetching each
// type by position. Type id and display name are separate texts: row 114 is found as "Soundfont
// Oscillator" but shows "Soundfont Osc", the text of string 32825. A new module type needs a row
// in kExpectedRows and both counts raised.
TEST(ModuleTable, EveryRowAsTheRegistryHoldsIt) {
    const Module_Registry registry(Module_Registry::Options{});
    // Both sizes are asserted before the loop. Without the second check, a row left out of
    // kExpectedRows would simply go untested.
    ASSERT_EQ(registry.TypeCount(), 126);
    ASSERT_EQ(std::size(kExpectedRows), 126u);
    for (const ExpectedRow& row : kExpectedRows) {
        // The checks below share the same source lines for all rows, so the trace is what tells
        // which row failed.
        SCOPED_TRACE(row.type_id);
        const Module_Info* type = registry.TypeAtPosition(row.id);
        // An assert and not an expect, because the following lines dereference the pointer.
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->NumericId(), row.id);
        // The id text is "BI" followed by the plain decimal id without padding, so row 7 has "BI7"
        // and row 125 has "BI125".
        EXPECT_EQ(type->IdString(), "BI" + std::to_string(row.id));
        EXPECT_EQ(type->TypeId(), row.type_id);
        EXPECT_EQ(type->Name(), row.display_name);
        EXPECT_EQ(type->GroupName(), row.group);
        EXPECT_EQ(type->Flags(), row.flags);
        EXPECT_EQ(type->UnitClass(), row.unit_class);
        EXPECT_EQ(type->GroupText(), "");
        EXPECT_EQ(type->NoteText(), "");
        // HasEngineUnit() says only that the row names a unit class, not that the unit can be
        // made. "Oscillator" names ug_oscillator2 and so has one, yet with these same options
        // CanCreateUnit() is false for it.
        EXPECT_EQ(type->HasEngineUnit(), row.unit_class[0] != '\0');
        // The document class is checked in the static table itself, with the row's id as the
        // index. STREQ compares the characters; a plain EXPECT_EQ on two char pointers would
        // compare addresses.
        EXPECT_STREQ(module_table()[static_cast<size_t>(row.id)].document_class,
                     row.document_class);
    }
}

// Checks the raw table that the registry's types are compared with above. It has 127 entries, the
// 126 module types plus a closing row whose type id is "***", so code that walks it must stop one
// short of the end.
TEST(ModuleTable, EndsWithTheEndRowAndNamesTheGivenStrings) {
    const auto table = module_table();
    ASSERT_EQ(table.size(), 127u);
    EXPECT_STREQ(table.back().type_id, "***");
    // These rows take their texts from the string table by number: row 0 has name 32819, which
    // loads as "Oscillator", and group 32820, which loads as "Waveform".
    EXPECT_EQ(table[0].name_string_id, 32819u);
    EXPECT_EQ(table[0].group_string_id, 32820u);
    EXPECT_EQ(table[2].name_string_id, 32821u);
    EXPECT_EQ(table[50].name_string_id, 32823u);
    EXPECT_EQ(table[87].name_string_id, 32822u);
    EXPECT_EQ(table[114].name_string_id, 32825u);
    int plain_modules = 0;
    // The condition leaves out the end row, so nothing is assumed about its document class.
    // Written as i + 1 < size() it is also right for an empty table, where size() - 1 would wrap
    // round to a huge unsigned value.
    for (size_t i = 0; i + 1 < table.size(); ++i)
        plain_modules += std::string(table[i].document_class) == "CUG" ? 1 : 0;
    // The other 36 of the 126 rows name a document class of their own, such as CContainer for row
    // 3. Giving a plain module its own class, or adding a plain one, changes this number.
    EXPECT_EQ(plain_modules, 90);
}

// Loads strings by the numbers the module table refers to. A number with no text is answered with
// an empty string and not with an error, so a wrong id in the table shows up as a blank name.
TEST(StringTable, EntriesAndTheMissingOne) {
    EXPECT_EQ(load_resource_string(32819), "Oscillator");
    EXPECT_EQ(load_resource_string(32820), "Waveform");
    EXPECT_EQ(load_resource_string(32821), "ADSR");
    EXPECT_EQ(load_resource_string(32822), "Phase Dist Osc");
    EXPECT_EQ(load_resource_string(32823), "");
    // Row 96 is displayed as "Multistage Env", so this longer text is not the one that type shows.
    EXPECT_EQ(load_resource_string(32824), "Multistage Envelope");
    EXPECT_EQ(load_resource_string(32825), "Soundfont Osc");
    EXPECT_EQ(load_resource_string(0), "");
}

// Covers the ways to reach a type: by type id, by id text and by position. The index lookups
// report a miss as -1 and the pointer lookups as null, so a caller has to check before using the
// result. Both kinds of text are matched with case.
TEST(ModuleRegistry, LookupsByTypeIdFindTheLastRowAndCaseCounts) {
    const Module_Registry registry(Module_Registry::Options{});
    // Rows 45 and 49 share this type id and the later one wins. Row 45 can therefore be reached
    // only by its id text or its position, and reordering the two rows would change which module
    // the name stands for.
    EXPECT_EQ(registry.IndexOf("LED Indicator"), 49);
    // The closing row of the static table is not a type in the registry, so its marker cannot be
    // looked up.
    EXPECT_EQ(registry.IndexOf("***"), -1);
    EXPECT_EQ(registry.IndexOf("led indicator"), -1);
    EXPECT_EQ(registry.IndexOf("Container"), 3);
    EXPECT_EQ(registry.IndexOf("Feedback Delay Output"), 125);
    // The id text is unique per row, so it still finds the row that the duplicate type id hides.
    ASSERT_NE(registry.Find("BI45"), nullptr);
    EXPECT_EQ(registry.Find("BI45")->NumericId(), 45);
    EXPECT_EQ(registry.Find("BI0")->TypeId(), "Oscillator");
    EXPECT_EQ(registry.Find("BI125")->TypeId(), "Feedback Delay Output");
    // With 126 types the last valid id text is "BI125"; one past it is a miss.
    EXPECT_EQ(registry.Find("BI126"), nullptr);
    EXPECT_EQ(registry.Find("bi0"), nullptr);
    EXPECT_EQ(registry.Find(""), nullptr);
    // Positions just outside 0 to 125 give null on both sides. Because -1 is also what IndexOf()
    // returns for a miss, its result can be passed straight to TypeAtPosition() and checked once.
    EXPECT_EQ(registry.TypeAtPosition(-1), nullptr);
    EXPECT_EQ(registry.TypeAtPosition(126), nullptr);
    EXPECT_EQ(registry.IndexOfIdText("BI17"), 17);
    // The number alone is not an id text; the "BI" prefix is required.
    EXPECT_EQ(registry.IndexOfIdText("17"), -1);
}

// Shows which rows the insert menu of the structure view would offer, judged by the flags of the
// registry's types alone.
TEST(ModuleRegistry, StructureViewInsertMenuFlags) {
    const Module_Registry registry(Module_Registry::Options{});
    // A type is offered when its structure view flag is set and its hidden flag is clear. Row 66
    // has 0x100 and passes; row 29 has 0x108, which differs only by the bit 0x008, and that bit is
    // enough to keep it out.
    const auto offered_in_structure = [&](int row) {
        const uint32_t flags = registry.TypeAtPosition(row)->Flags();
        return (flags & MI_STRUCTURE_VIEW) != 0 && (flags & MI_HIDDEN) == 0;
    };
    EXPECT_TRUE(offered_in_structure(66));   // "Phaser"
    EXPECT_FALSE(offered_in_structure(29));  // "Audio In"
    EXPECT_TRUE(offered_in_structure(21));   // retired, still offered
    // The word "obsolete" in a type id has no effect. Rows 21 and 34 carry it but have the same
    // flags, 0x100, as "Phaser", so they stay on offer.
    EXPECT_TRUE(offered_in_structure(34));
}

// With default options no class is registered for row 0, although the row names one. The type is
// still listed, but it has no pins and asking it for a unit throws. The exception is caught by
// hand because its text is checked as well as its type.
TEST(ModuleCreators, UnitsOfUnbuiltClassesAreRefusedWithTheirNames) {
    const Module_Registry registry(Module_Registry::Options{});
    const Module_Info* oscillator = registry.TypeAtPosition(0);
    EXPECT_FALSE(oscillator->CanCreateUnit());
    // Pins are described by the unit class, so a type whose class is not registered has none to
    // show.
    EXPECT_TRUE(oscillator->Pins().empty());
    try {
        oscillator->CreateDspObject();
        // Reached only if nothing was thrown. FAIL() records the failure and returns from the
        // test, so the handler below cannot mistake it for the expected refusal.
        FAIL() << "a unit was made";
    } catch (const ModuleUnitUnavailable& refusal) {
        // The whole sentence is compared, including the module type and the unit class from the
        // row, so rewording the message means changing this text too.
        EXPECT_STREQ(refusal.what(),
                     "The module type \"Oscillator\" cannot be created yet: its engine unit "
                     "(ug_oscillator2) is not part of this program.");
    }
}

TEST(ModuleCreators, AClassThatOnlyDescribesPinsGivesModulesTheirPlugsButNoUnit) {
    // "Delay" served by a class whose processing is missing: its modules carry every plug (so a
    // project with one loads whole), while an engine asking for its unit is refused.
    Module_Registry::Options options;
    // Row 17 is "Delay". The last field, false, marks the class as one that only describes pins;
    // rows that leave the field out, as in the later registration test, can also create units.
    // ug_io_mod serves here because it has exactly one pin, which makes the result easy to
    // recognise.
    options.unit_classes = {{17, &make_unit<ug_io_mod>, false}};
    Module_Registry registry(options);
    const Module_Info* delay = registry.TypeAtPosition(17);
    // These two answers are independent: a type may know its pins and still be unable to make a
    // unit. Code that wants only the plugs must not ask CanCreateUnit().
    EXPECT_TRUE(delay->DescribesPins());
    EXPECT_FALSE(delay->CanCreateUnit());
    ASSERT_EQ(delay->Pins().size(), 1u);
    EXPECT_EQ(delay->Pins()[0].Name(), "Spare");
    // The registry's create_unit() reports the refusal as null, whereas CreateDspObject() on the
    // type itself throws. Callers have to handle the form that belongs to the call they use.
    EXPECT_EQ(registry.create_unit("Delay"), nullptr);
    try {
        delay->CreateDspObject();
        FAIL() << "a unit was made";
    } catch (const ModuleUnitUnavailable& refusal) {
        // This wording, "cannot be run yet", differs from the "cannot be created yet" of a class
        // that is not registered at all, so the two states can be told apart from the message.
        EXPECT_STREQ(refusal.what(),
                     "The module type \"Delay\" cannot be run yet: its engine unit (ug_delay) "
                     "describes its plugs but does not process sound.");
    }
    // Making the document object does not need a working unit. The module gets one plug for the
    // single described pin, so PlugCount() is 1.
    std::unique_ptr<CDocOb> object = registry.CreateEditorObject("Delay");
    // The cast pointer only borrows the module; object keeps the ownership and must outlive the
    // checks below.
    auto* module = dynamic_cast<CUG*>(object.get());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->PlugCount(), 1);
    // The module passes on the same kind of refusal, and Unit() is still null afterwards, so a
    // failed attempt leaves nothing half made behind.
    EXPECT_THROW(module->CreateUnit(nullptr), ModuleUnitUnavailable);
    EXPECT_EQ(module->Unit(), nullptr);
}

// The seven types listed are the rows of the table with no unit class. For them a missing unit is
// normal, so CreateDspObject() returns null, while a type that names a class which is not
// registered throws.
TEST(ModuleCreators, DocumentOnlyTypesHaveNoUnitAndNoPins) {
    const Module_Registry registry(Module_Registry::Options{});
    for (const char* type_id : {"Panel Group", "Line", "Group", "Tabbed Box", "Sub Panel",
                                "Free Control", "Control Group"}) {
        SCOPED_TRACE(type_id);
        // A misspelt type id gives index -1, which gives a null type, so the assert below catches
        // it before it is used.
        const Module_Info* type = registry.TypeAtPosition(registry.IndexOf(type_id));
        ASSERT_NE(type, nullptr);
        EXPECT_FALSE(type->HasEngineUnit());
        EXPECT_EQ(type->CreateDspObject(), nullptr);
        EXPECT_TRUE(type->Pins().empty());
    }
}

// Uses the container and the IO module because their classes are registered without any options.
// Pins are compared by index, so their order is part of what is checked, and the size is asserted
// first to keep the indexing in range.
TEST(ModuleCreators, EngineUnitsDescribeTheirPins) {
    const Module_Registry registry(Module_Registry::Options{});
    const Module_Info* container = registry.TypeAtPosition(3);
    ASSERT_EQ(container->Pins().size(), 3u);
    EXPECT_EQ(container->Pins()[0].Name(), "Spare");
    EXPECT_EQ(container->Pins()[0].Direction(), DR_CONTAINER_IO);
    EXPECT_EQ(container->Pins()[0].Datatype(), DT_AUDIO);
    EXPECT_EQ(container->Pins()[0].Flags(), 0x4Cu);
    EXPECT_EQ(container->Pins()[1].Name(), "Polyphony");
    EXPECT_EQ(container->Pins()[1].Direction(), DR_PARAMETER);
    EXPECT_EQ(container->Pins()[1].Datatype(), DT_ENUM);
    // The default and the choices of an enum pin are both kept as text. Here the choice text is a
    // range and not a list of names, and the default "6" lies within 1 to 200.
    EXPECT_EQ(container->Pins()[1].DefaultText(), "6");
    EXPECT_EQ(container->Pins()[1].ChoiceText(), "range 1,200");
    EXPECT_EQ(container->Pins()[2].Name(), "MIDI Automation");
    EXPECT_EQ(container->Pins()[2].Datatype(), DT_BOOL);
    // The caller owns the new unit. The cast proves that the concrete class was built, since a
    // null or a unit of another class would both give null here.
    std::unique_ptr<ug_base> unit = container->CreateDspObject();
    EXPECT_NE(dynamic_cast<ug_container*>(unit.get()), nullptr);

    const Module_Info* io = registry.TypeAtPosition(4);
    ASSERT_EQ(io->Pins().size(), 1u);
    EXPECT_EQ(io->Pins()[0].Name(), "Spare");
    EXPECT_EQ(io->Pins()[0].Description(),
              "Connection to modules outside (at higher level of structure)");
    // The unit is a temporary that lives until the end of this statement, which is long enough for
    // the cast pointer to be compared with null.
    EXPECT_NE(dynamic_cast<ug_io_mod*>(io->CreateDspObject().get()), nullptr);
}

// Document objects can be made by type id, by position and by id text. An unknown name, position
// or id text gives null and no exception.
TEST(ModuleCreators, PlainModulesAndCreationThroughTheRegistry) {
    Module_Registry registry(Module_Registry::Options{});
    std::unique_ptr<CDocOb> object = registry.CreateEditorObject("Audio Out");
    auto* module = dynamic_cast<CUG*>(object.get());
    ASSERT_NE(module, nullptr);
    // The module refers to the registry's own type record and not to a copy. The registry is
    // declared before the object here, so it is destroyed after it.
    EXPECT_EQ(module->Type(), registry.TypeAtPosition(1));
    EXPECT_EQ(module->GetTitle(), "Audio Out");
    EXPECT_EQ(registry.CreateEditorObject("No Such Module"), nullptr);
    EXPECT_EQ(registry.CreateEditorObjectAt(-1), nullptr);
    EXPECT_EQ(registry.CreateEditorObjectAt(126), nullptr);
    // "BI87" leads to row 87, and the new module takes that row's display name as its title.
    std::unique_ptr<CDocOb> by_id = registry.CreateDocumentObject("BI87");
    ASSERT_NE(dynamic_cast<CUG*>(by_id.get()), nullptr);
    EXPECT_EQ(by_id->GetTitle(), "Phase Dist Osc");
    EXPECT_EQ(registry.CreateDocumentObject("BI999"), nullptr);
}

// The test options serve "Oscillator" with tone_unit, so here the factory makes the row that is
// refused under default options. The null results come from different causes: a class that is not
// registered, a type without a unit and an unknown type id.
TEST(ModuleCreators, UnitFactoryMakesOnlyBuiltUnits) {
    Module_Registry registry(module_test::test_registry_options());
    EXPECT_NE(registry.create_unit("Container"), nullptr);
    EXPECT_NE(dynamic_cast<module_test::tone_unit*>(registry.create_unit("Oscillator").get()),
              nullptr);
    EXPECT_EQ(registry.create_unit("Float Adder"), nullptr);  // its class is registered elsewhere
    EXPECT_EQ(registry.create_unit("Panel Group"), nullptr);
    EXPECT_EQ(registry.create_unit("Nothing"), nullptr);
}

// A document class maker whose title serves as a mark. An object with this title must have come
// from the registered maker, since a module made in the ordinary way would carry its display name.
std::unique_ptr<CDocOb> make_marked_module(Module_Info* type) {
    auto module = std::make_unique<CUG>(type);
    module->SetTitle("made by the class table");
    return module;
}

// Registers classes while the process-wide registry is alive and checks that its types change at
// once. That registry is counted: each Acquire() needs its own Release(), and the last one
// destroys it. The process tables outlive it, so the test has to undo its registrations before it
// ends.
TEST(ModuleCreators, ClassesRegisteredLaterReachTheProcessRegistry) {
    Module_Registry& registry = Module_Registry::Acquire(Module_Registry::Options{});
    // This call returns the same registry but also counts as a second Acquire(), which is why two
    // releases are needed below.
    EXPECT_EQ(&Module_Registry::Acquire(Module_Registry::Options{}), &registry);
    EXPECT_EQ(ModuleTypeLookup::installed(), &registry);
    const int row = module_test::kLevelRow;
    // If the row already had a unit class, the checks after the registration would prove nothing.
    ASSERT_FALSE(registry.TypeAtPosition(row)->CanCreateUnit());

    const UnitClassRow units[] = {{row, &make_unit<module_test::tone_unit>}};
    register_unit_classes(units);
    const DocumentClassRow documents[] = {{row, &make_marked_module}};
    register_document_classes(documents);
    EXPECT_TRUE(registry.TypeAtPosition(row)->CanCreateUnit());
    // The type had no pins before; the seven now seen are described by the newly registered
    // tone_unit.
    EXPECT_EQ(registry.TypeAtPosition(row)->Pins().size(), 7u);
    EXPECT_EQ(registry.CreateEditorObjectAt(row)->GetTitle(), "made by the class table");

    // The process tables keep them for registries built later; take them out again.
    const UnitClassRow no_units[] = {{row, nullptr}};
    const DocumentClassRow no_documents[] = {{row, nullptr}};
    // A row with a null maker takes the earlier entry out. Left in place, it would give this row a
    // unit in later tests that expect the default state.
    register_unit_classes(no_units);
    register_document_classes(no_documents);
    // Removal reaches the live registry as well: the type loses both its unit and the pins that
    // came from the class.
    EXPECT_FALSE(registry.TypeAtPosition(row)->CanCreateUnit());
    EXPECT_TRUE(registry.TypeAtPosition(row)->Pins().empty());

    Module_Registry::Release();
    // One of the two holders is still left, so the registry stays in place after the first
    // release.
    EXPECT_EQ(Module_Registry::Instance(), &registry);
    Module_Registry::Release();
    // The last release destroys the registry and also clears the installed type lookup. From here
    // on the reference above refers to a dead object and must not be used.
    EXPECT_EQ(Module_Registry::Instance(), nullptr);
    EXPECT_EQ(ModuleTypeLookup::installed(), nullptr);
    Module_Registry::Release();  // one too many: nothing
}

// Reads the process table directly, without building a registry. Rows 3, 4 and 121 have a class
// from the start, while row 0 has none, which the refusal test above depends on. Rows outside the
// table, -1 and 126, are answered with null.
TEST(ModuleCreators, TheEngineRowsAreRegisteredFromTheStart) {
    EXPECT_NE(registered_unit_class(3), nullptr);
    EXPECT_NE(registered_unit_class(4), nullptr);
    EXPECT_NE(registered_unit_class(121), nullptr);
    EXPECT_EQ(registered_unit_class(0), nullptr);
    EXPECT_EQ(registered_unit_class(-1), nullptr);
    EXPECT_EQ(registered_unit_class(126), nullptr);
}

}  // namespace
