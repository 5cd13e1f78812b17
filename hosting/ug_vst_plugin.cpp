#include "hosting/ug_vst_plugin.h"

#include "engine/plug_types.h"

std::unique_ptr<ug_base> ug_vst_plugin::create_instance() const {
    return std::make_unique<ug_vst_plugin>();
}

void ug_vst_plugin::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(&midi_in_, "MIDI In", DR_IN, DT_MIDI, "", "", 0u, "MIDI Input Plug");
    pins.emplace_back(&channel_, "Channel", DR_IN, DT_ENUM, "0",
                      "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
                      IO_AUDIO_INPUT_MARK | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel");
    pins.emplace_back(&midi_out_, "MIDI Out", DR_OUT, DT_MIDI, "", "", 0u, "MIDI Output Plug");
    // Audio inputs get the polyphonic-input mark from the descriptor itself (flags 0x41).
    pins.emplace_back(nullptr, "Signal in", DR_IN, DT_AUDIO, "0", "", IO_DYNAMIC, "");
    pins.emplace_back(nullptr, "Signal Out", DR_OUT, DT_AUDIO, "", "", IO_DYNAMIC, "");
    pins.emplace_back(&replacing_fix_, "ProcessReplacing Fix", DR_PARAMETER, DT_BOOL, "0", "", 0u,
                      "Some Plugins malfunction in 'ProcessReplacing' mode. This works around the "
                      "'bug'");
    pins.emplace_back(&align_fix_, "Data Alignment Fix", DR_PARAMETER, DT_BOOL, "0", "", 0u,
                      "Some Plugins expect audio aligned in memory. This fixes the problem (with "
                      "some performance overhead)");
    pins.emplace_back(&automation_, "MIDI Automation", DR_PARAMETER, DT_BOOL, "0", "", 0u,
                      "Enables Automation of incoming MIDI to plugin's paramters");
}
