/*
 * Recreates the plug list of an old push button so that saved projects still find the plugs they
 * were wired to. Settings land in fields of this class or of its base, but no code here reads
 * them, and nothing here drives the audio or MIDI outputs. What the unit does at start comes from
 * the base.
 */
#include "modules/control/logic/ug_obs_UPushButton.h"

#include <string>

#include "engine/midi_controller_names.h"

std::unique_ptr<ug_base> ug_obs_UPushButton::create_instance() const {
    return std::make_unique<ug_obs_UPushButton>();
}

void ug_obs_UPushButton::describe_plugs(std::vector<InterfaceObject>& pins) {
    // The addresses handed out here and below point into this very instance, so it has to outlive
    // any use of them. "All" is stored as -1, which needs a signed target.
    pins.emplace_back(&channel_, "Channel", DR_IN, DT_ENUM, "0",
                      "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
                      IO_AUDIO_INPUT_MARK | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel");
    pins.emplace_back(&midi_in_, "MIDI In", DR_IN, DT_MIDI, "0", "", 0u,
                      "Use this to automate the control from a MIDI sequence");
    // Nothing is ever sent: the engine's shared empty ring stands behind the plug.
    pins.emplace_back(nullptr, "MIDI Out", DR_OUT, DT_MIDI, "", "", 0u,
                      "Sends MIDI controller messages when control is changed");
    pins.emplace_back(&controller_id_, "MIDI Controller ID", DR_PARAMETER, DT_ENUM, "11",
                      std::string(kMidiControllerIdList), IO_AUDIO_INPUT_MARK,
                      "Sets which MIDI controller this sends/responds to");
    pins.emplace_back(&ignore_program_change_, "Ignore Program Change", DR_PARAMETER, DT_BOOL, "0",
                      "", 0u,
                      "Prevents this control responding to patch changes from 'Patch Select' "
                      "module");
    pins.emplace_back(&nrpn_, "MIDI NRPN", DR_PARAMETER, DT_ENUM, "0", "range 0,16255", 0u,
                      "Used with Controller 99 and 101 to provide user definable controllers");
    // The two outputs and the two value parameters below have no target in this unit. They keep
    // their place in the plug order, which must not shift.
    pins.emplace_back(nullptr, "Signal Out", DR_OUT, DT_AUDIO, "", "", 0u, "");
    pins.emplace_back(nullptr, "Inverse Out", DR_OUT, DT_AUDIO, "", "", 0u, "");
    pins.emplace_back(nullptr, "Lo Value", DR_PARAMETER, DT_AUDIO, "0", "", 0u, "");
    pins.emplace_back(nullptr, "Hi Value", DR_PARAMETER, DT_AUDIO, "10", "", 0u, "");
    pins.emplace_back(&toggle_, "Toggle", DR_PARAMETER, DT_BOOL, "0", "", 0u,
                      "One click for ON one for OFF");
}
