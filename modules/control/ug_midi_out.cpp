/*
 * Empties the input ring every block without looking at time stamps, then runs the base block with
 * a process routine that does nothing and never replaces itself.
 */
#include "modules/control/ug_midi_out.h"

ug_midi_out::ug_midi_out() {
    set_process_routine(&ug_midi_out::sub_process);
}

std::unique_ptr<ug_base> ug_midi_out::create_instance() const {
    return std::make_unique<ug_midi_out>();
}

void ug_midi_out::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(&reader_, "MIDI In", DR_IN, DT_MIDI, "0", "", 0u, "");
}

void ug_midi_out::run_block(int sample_count) {
    while (!reader_.is_empty()) {
        reader_.next();
    }
    ug_base::run_block(sample_count);
}

void ug_midi_out::sub_process(int, int) {}
