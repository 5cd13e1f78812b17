/*
 * Supplies the built-in module types as constant data: one array, a compile-time check of its row
 * count, and a function that hands it out as a read-only span. Classes are named by text alone, so
 * this code needs none of their headers and makes no objects. A caller indexes the span with a
 * numeric id or walks it comparing type ids, then takes flags and class names from the row found.
 * Neither class column identifies a type: rows 44 and 46 share ug_step_sequencer but differ in
 * document class, and rows 0, 10 and 88 share both CUG and ug_oscillator2.
 */
#include "document/module_table.h"

#include "document/string_table.h"

namespace {

// One row per built-in type, in the fixed order that makes each row's number its numeric id.
// Columns: type id, group text, name string, group string, flags, document class, engine unit
// class ("" for a type without one), note text.
constexpr Module_Table_Entry kModuleTable[] = {
    {"Oscillator", "", IDS_MODULE_OSCILLATOR, IDS_GROUP_WAVEFORM, 0x100, "CUG", "ug_oscillator2",
     ""},                                                                            // 0
    {"Audio Out", "", 0, 0, 0x108, "CUG", "ug_wave_out", ""},                        // 1
    {"ADSR", "", IDS_MODULE_ADSR, IDS_GROUP_WAVEFORM, 0x100, "CUG", "ug_adsr", ""},  // 2
    {"Container", "", 0, 0, 0x103, "CContainer", "ug_container", ""},                // 3
    {"IO Mod", "", 0, 0, 0x106, "CUG", "ug_io_mod", ""},                             // 4
    {"Slider", "", 0, 0, 0x180, "Ctl_Slider", "ug_slider", ""},                      // 5
    {"Text Entry", "", 0, 0, 0x180, "Ctl_Text", "ug_text_entry", ""},                // 6
    {"List Entry", "", 0, 0, 0x180, "Ctl_Combo", "ug_combobox", ""},                 // 7
    {"MIDI Player", "", 0, 0, 0x100, "CUG", "ug_midi_player", ""},                   // 8
    {"Midi to CV", "", 0, 0, 0x120, "CUG", "ug_midi_to_cv", ""},                     // 9
    {"SAMPLE Adder", "", 0, 0, 0x008, "CUG", "ug_oscillator2", ""},                  // 10
    {"Level Adj", "", 0, 0, 0x100, "CUG", "ug_multiplier", ""},                      // 11
    {"SV Filter", "", 0, 0, 0x100, "CUG", "ug_filter_sv", ""},                       // 12
    {"VCA", "", 0, 0, 0x100, "CUG", "ug_vca", ""},                                   // 13
    {"Drum Trigger", "", 0, 0, 0x120, "CUG", "ug_drum_trigger", ""},                 // 14
    {"Patch Select", "", 0, 0, 0x100, "Ctl_PatchSel", "ug_patch_sel", ""},           // 15
    {"MIDI In", "", 0, 0, 0x100, "CUG", "ug_midi_in", ""},                           // 16
    {"Delay", "", 0, 0, 0x100, "CUG", "ug_delay", ""},                               // 17
    {"MIDI Adder(obsolete)", "", 0, 0, 0x008, "CUG", "ug_adder_midi", ""},           // 18
    {"Clipper", "", 0, 0, 0x100, "CUG", "ug_clipper", ""},                           // 19
    {"Monitor", "", 0, 0, 0x180, "Ctl_tty", "ug_monitor", ""},                       // 20
    {"Filter2 obsolete", "", 0, 0, 0x100, "CUG", "ug_filter_biquad", ""},            // 21
    {"Thrasher", "", 0, 0, 0x100, "CUG", "UThrasher", ""},                           // 22
    {"Switch", "", 0, 0, 0x108, "CUG", "ug_obs_USwitch_v1", ""},                     // 23
    {"Switch2", "", 0, 0, 0x108, "CUG", "ug_obs_USwitch2_v1", ""},                   // 24
    {"Filter obs", "", 0, 0, 0x108, "CUG", "ug_filter_biquad", ""},                  // 25
    {"Inverter", "", 0, 0, 0x100, "CUG", "ug_inverter", ""},                         // 26
    {"Sample Player obsolete", "", 0, 0, 0x128, "CUG", "ug_sample_player", ""},      // 27
    {"Notesource", "", 0, 0, 0x008, "CUG", "ug_notesource", ""},                     // 28
    {"Audio In", "", 0, 0, 0x108, "CUG", "ug_wave_in", ""},                          // 29
    {"MIDI Out", "", 0, 0, 0x100, "CUG", "ug_midi_out", ""},                         // 30
    {"Controllers", "", 0, 0, 0x100, "CUG", "ug_midi_controllers", ""},              // 31
    {"VoiceMonitor", "", 0, 0, 0x108, "CUG", "ug_voice_monitor", ""},                // 32
    {"Button", "", 0, 0, 0x188, "Ctl_PushButton", "ug_obs_UPushButton", ""},         // 33
    {"Z-Filter obsolete", "", 0, 0, 0x100, "CUG", "ug_switch", ""},                  // 34
    {"Panel Group", "", 0, 0, 0x080, "CPanelBox2", "", ""},                          // 35
    {"X-Mix", "", 0, 0, 0x100, "CUG", "ug_cross_fade", ""},                          // 36
    {"Pan", "", 0, 0, 0x100, "CUG", "ug_pan", ""},                                   // 37
    {"Switch (1->Many)", "", 0, 0, 0x100, "CSwitch", "ug_switch", ""},               // 38
    {"Switch (Many->1)", "", 0, 0, 0x100, "CSwitch", "ug_switch2", ""},              // 39
    {"VST Plugin", "", 0, 0, 0x108, "Ctl_VST_Plugin", "ug_vst_plugin", ""},          // 40
    {"Peak Follower", "", 0, 0, 0x100, "CUG", "ug_peak_det", ""},                    // 41
    {"Line", "", 0, 0, 0x108, "CUG", "", ""},                                        // 42
    {"Group", "", 0, 0, 0x088, "CUG", "", ""},                                       // 43
    {"Step Sequencer", "", 0, 0, 0x180, "CStepSeq2", "ug_step_sequencer", ""},       // 44
    {"LED Indicator", "", 0, 0, 0x008, "CLED", "ug_led", ""},                        // 45
    {"Drum Sequencer", "", 0, 0, 0x180, "CDrumSeq", "ug_step_sequencer", ""},        // 46
    {"WaveShaper", "", 0, 0, 0x180, "Ctl_WaveShape", "ug_wave_shaper", ""},          // 47
    {"Moog Filter", "", 0, 0, 0x100, "CUG", "ug_filter_biquad", ""},                 // 48
    {"LED Indicator", "", 0, 0, 0x180, "Ctl_LED", "ug_led", ""},                     // 49
    {"8 Stage Env", "", IDS_MODULE_8_STAGE_ENV, IDS_GROUP_WAVEFORM, 0x100, "CUG", "ug_8_stage",
     ""},                                                                               // 50
    {"Rectifier", "", 0, 0, 0x100, "CUG", "ug_rectifier", ""},                          // 51
    {"AND Gate", "", 0, 0, 0x100, "CUG", "ug_logic_AND", ""},                           // 52
    {"OR Gate", "", 0, 0, 0x100, "CUG", "ug_logic_OR", ""},                             // 53
    {"XOR Gate", "", 0, 0, 0x100, "CUG", "ug_logic_XOR", ""},                           // 54
    {"NAND Gate", "", 0, 0, 0x100, "CUG", "ug_logic_NAND", ""},                         // 55
    {"NOT Gate", "", 0, 0, 0x100, "CUG", "ug_logic_not", ""},                           // 56
    {"NOR Gate", "", 0, 0, 0x100, "CUG", "ug_logic_NOR", ""},                           // 57
    {"1 Pole LP", "", 0, 0, 0x100, "CUG", "ug_filter_1pole", ""},                       // 58
    {"Freq Response Test", "", 0, 0, 0x100, "Ctl_FreqResp", "UFreqResp", ""},           // 59
    {"Peak Meter", "", 0, 0, 0x180, "Ctl_PeakMeter", "ug_peak_meter", ""},              // 60
    {"Ring Modulator", "", 0, 0, 0x100, "CUG", "ug_multiplier", ""},                    // 61
    {"Fixed Values", "", 0, 0, 0x100, "CUG", "ug_fixed_values", ""},                    // 62
    {"Scope", "", 0, 0, 0x180, "Ctl_Scope", "ug_scope", ""},                            // 63
    {"KeyBoard", "", 0, 0, 0x180, "Ctl_Keyboard2", "ug_midi_keyboard", ""},             // 64
    {"Sample and Hold", "", 0, 0, 0x100, "CUG", "ug_sample_hold", ""},                  // 65
    {"Phaser", "", 0, 0, 0x100, "CUG", "ug_inverter", ""},                              // 66
    {"All Pass", "", 0, 0, 0x100, "CUG", "ug_filter_allpass", ""},                      // 67
    {"Freq Analyser", "", 0, 0, 0x180, "Ctl_FreqAn", "ug_freq_anal", ""},               // 68
    {"UConverter_SB", "", 0, 0, 0x008, "CUG", "ug_inverter", ""},                       // 69
    {"UConverter_BS", "", 0, 0, 0x008, "CUG", "ug_inverter", ""},                       // 70
    {"Float Adder", "", 0, 0, 0x008, "CUG", "ug_adder", ""},                            // 71
    {"UConverter_SB_Midi", "", 0, 0, 0x008, "CUG", "ug_inverter", ""},                  // 72
    {"UConverter_BS_Midi", "", 0, 0, 0x008, "CUG", "ug_inverter", ""},                  // 73
    {"MIDI Adder2", "", 0, 0, 0x008, "CUG", "ug_adder_midi", ""},                       // 74
    {"Tester", "", 0, 0, 0x100, "CUG", "ug_inverter", ""},                              // 75
    {"WaveShaper2", "", 0, 0, 0x180, "Ctl_WaveShape2", "ug_wave_shaper", ""},           // 76
    {"MIDI Monitor", "", 0, 0, 0x180, "Ctl_tty", "ug_midi_monitor", ""},                // 77
    {"GenProg", "", 0, 0, 0x100, "Ctl_GenProg", "ug_genprog", ""},                      // 78
    {"GenProg Trigger", "", 0, 0, 0x100, "CUG", "ug_genprog_trigger", ""},              // 79
    {"1 KHz Tone", "", 0, 0, 0x100, "CUG", "ug_test_tone", ""},                         // 80
    {"MIDI Recorder", "", 0, 0, 0x100, "CUG", "ug_midi_recorder", ""},                  // 81
    {"Binary Counter", "", 0, 0, 0x100, "CUG", "ug_logic_Bin_Count", ""},               // 82
    {"Decade Counter", "", 0, 0, 0x100, "CUG", "ug_logic_decade", ""},                  // 83
    {"Trigger to MIDI", "", 0, 0, 0x100, "CUG", "ug_cv_midi", ""},                      // 84
    {"Shift Register", "", 0, 0, 0x100, "CUG", "ug_logic_shift", ""},                   // 85
    {"Soundfont Player", "", 0, 0, 0x1A0, "Ctl_SamplePlay2", "ug_sample_player2", ""},  // 86
    {"Phase Dist Osc", "", IDS_MODULE_PHASE_DIST_OSC, IDS_GROUP_WAVEFORM, 0x100, "CUG",
     "ug_oscillator_pd", ""},                                                        // 87
    {"New Osc", "", 0, 0, 0x100, "CUG", "ug_oscillator2", ""},                       // 88
    {"Monostable", "", 0, 0, 0x100, "CUG", "ug_monostable", ""},                     // 89
    {"MIDI Automator", "", 0, 0, 0x500, "CMidiAutomator", "ug_midi_automator", ""},  // 90
    {"MIDI Automator Output", "", 0, 0, 0x008, "CUG", "ug_midi_automator_out", ""},  // 91
    {"MIDI Filter", "", 0, 0, 0x100, "CUG", "ug_midi_filter", ""},                   // 92
    {"Step Counter", "", 0, 0, 0x100, "CUG", "ug_logic_counter", ""},                // 93
    {"VST Input", "", 0, 0, 0x008, "CUG", "ug_vst_in", ""},                          // 94
    {"VST Output", "", 0, 0, 0x008, "CUG", "ug_vst_out", ""},                        // 95
    {"Multistage Env", "", 0, 0, 0x180, "Ctl_Env_Edit", "ug_envelope_ms", ""},       // 96
    {"Tabbed Box", "", 0, 0, 0x080, "CTabBox", "", ""},                              // 97
    {"Comparator", "", 0, 0, 0x100, "CUG", "ug_comparator", ""},                     // 98
    {"Voltage To List", "", 0, 0, 0x100, "CUG", "ug_voltage_to_enum", ""},           // 99
    {"Volt Meter", "", 0, 0, 0x180, "Ctl_VoltMeter", "ug_volt_meter", ""},           // 100
    {"1 Pole HP", "", 0, 0, 0x100, "CUG", "ug_filter_1pole_hp", ""},                 // 101
    {"Sub Panel", "", 0, 0, 0x080, "CPortal", "", ""},                               // 102
    {"Quantiser", "", 0, 0, 0x100, "CUG", "ug_quantiser", ""},                       // 103
    {"Denormal Cleaner", "", 0, 0, 0x100, "CUG", "ug_denormal_stop", ""},            // 104
    {"Denormal Detector", "", 0, 0, 0x100, "CUG", "ug_denormal_detect", ""},         // 105
    {"Multiply", "", 0, 0, 0x100, "CUG", "ug_math_mult", ""},                        // 106
    {"Divide", "", 0, 0, 0x100, "CUG", "ug_math_div", ""},                           // 107
    {"Subtract", "", 0, 0, 0x100, "CUG", "ug_math_sub", ""},                         // 108
    {"Parametric EQ", "", 0, 0, 0x100, "CUG", "ug_filter_eq_parametric", ""},        // 109
    {"OS Command", "", 0, 0, 0x100, "CUG", "ug_system_command", ""},                 // 110
    {"Floor", "", 0, 0, 0x100, "CUG", "ug_math_floor", ""},                          // 111
    {"Ceil", "", 0, 0, 0x100, "CUG", "ug_math_ceil", ""},                            // 112
    {"Plugin", "", 0, 0, 0x100, "CPlugin", "ug_plugin", ""},                         // 113
    {"Soundfont Oscillator", "", IDS_MODULE_SOUNDFONT_OSC, IDS_GROUP_WAVEFORM, 0x180, "Cosc_sf",
     "ug_osc_sf", ""},                                                               // 114
    {"Sound Out", "", 0, 0, 0x100, "CUG", "ug_soundcard_out", ""},                   // 115
    {"Sound In", "", 0, 0, 0x100, "CUG", "ug_soundcard_in", ""},                     // 116
    {"Delay2", "", 0, 0, 0x100, "CUG", "ug_delay2", ""},                             // 117
    {"Voice Combiner", "", 0, 0, 0x100, "CUG", "ug_voice_combiner", ""},             // 118
    {"Free Control", "", 0, 0, 0x080, "control_ob", "", ""},                         // 119
    {"Control Group", "", 0, 0, 0x088, "control_group_ob", "", ""},                  // 120
    {"Control Plugs", "", 0, 0, 0x100, "CControlPlugs", "ug_control_plugs", ""},     // 121
    {"Wave Player", "", 0, 0, 0x100, "CUG", "ug_wave_player", ""},                   // 122
    {"Wave Recorder", "", 0, 0, 0x100, "CUG", "ug_wave_recorder", ""},               // 123
    {"Feedback Delay", "", 0, 0, 0x100, "CFeedbackDelay", "ug_feedback_delay", ""},  // 124
    {"Feedback Delay Output", "", 0, 0, 0x008, "CUG", "ug_feedback_delay_out", ""},  // 125
    {"***", "", 0, 0, 0, "", "", ""},
};

// The array is declared without a bound, so its size is the number of rows really written: 126
// types with ids 0 to 125, plus the end row at index 126, makes 127. A row added or dropped
// without changing kBuiltInModuleTypeCount stops the build here. The check sees only the count:
// two swapped rows, or one inserted while another is deleted, still compile and silently give
// stored ids another meaning. New types therefore go directly before the end row, with the
// constant raised by one, and the row numbers in the trailing comments have to be kept in step by
// hand.
static_assert(sizeof(kModuleTable) / sizeof(kModuleTable[0]) == kBuiltInModuleTypeCount + 1);

}  // namespace

// The span points at constant data that exists for the whole run, so it and the texts in it may be
// kept without copying, and nobody frees them. Its length counts the end row, so a loop over real
// types stops at kBuiltInModuleTypeCount or at "***"; index 126 is in range but is no type. Type
// ids are plain char pointers and must be compared by content. They are also not unique: rows 45
// and 49 are both "LED Indicator", the first hidden (0x008), the second shown in both views
// (0x180), so a search from the top meets 45 first and only the row number tells them apart.
std::span<const Module_Table_Entry> module_table() {
    // Dividing the array's bytes by one row's bytes gives the length in rows, which is what the
    // span expects, so it follows the table with no number to maintain. Flags in the rows are sums
    // of the MI_ bits and are tested bit by bit: 0x1A0 in row 86 is 0x100 + 0x080 + 0x020, a note
    // source shown in both views, and 0x188 in row 33 is shown in both but kept out of insert
    // menus. Only rows 0, 2, 50, 87 and 114 have string ids; for the others the zero sends the
    // reader to the text columns.
    return {kModuleTable, sizeof(kModuleTable) / sizeof(kModuleTable[0])};
}
