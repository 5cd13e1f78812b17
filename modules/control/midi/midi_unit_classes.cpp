/*
 * Publishes a constant table whose rows pair two names and a number with the function that makes
 * the unit.
 */
#include "modules/control/midi/midi_unit_classes.h"

#include "modules/control/midi/ug_cv_midi.h"
#include "modules/control/midi/ug_drum_trigger.h"
#include "modules/control/midi/ug_midi_automator.h"
#include "modules/control/midi/ug_midi_automator_out.h"
#include "modules/control/midi/ug_midi_controllers.h"
#include "modules/control/midi/ug_midi_keyboard.h"
#include "modules/control/midi/ug_midi_player.h"
#include "modules/control/midi/ug_midi_recorder.h"

namespace {

// For ug_cv_midi and ug_drum_trigger the third field equals what unit_class_name returns, so a
// rename has to touch both places. Taking the address of make_unit for a class needs its header
// included above.
constexpr BuiltUnitClass kClasses[] = {
    {"MIDI Player", 8, "ug_midi_player", &make_unit<ug_midi_player>},
    {"Drum Trigger", 14, "ug_drum_trigger", &make_unit<ug_drum_trigger>},
    {"Controllers", 31, "ug_midi_controllers", &make_unit<ug_midi_controllers>},
    // Played from its document module's keys.
    {"KeyBoard", 64, "ug_midi_keyboard", &make_unit<ug_midi_keyboard>},
    {"MIDI Recorder", 81, "ug_midi_recorder", &make_unit<ug_midi_recorder>},
    {"Trigger to MIDI", 84, "ug_cv_midi", &make_unit<ug_cv_midi>},
    // Its document module makes its output half and names both to the container.
    {"MIDI Automator", 90, "ug_midi_automator", &make_unit<ug_midi_automator>},
    {"MIDI Automator Output", 91, "ug_midi_automator_out", &make_unit<ug_midi_automator_out>},
};

}  // namespace

std::span<const BuiltUnitClass> midi_unit_classes() {
    // The span points straight at the table, which has static storage, so it stays valid after the
    // return.
    return kClasses;
}
