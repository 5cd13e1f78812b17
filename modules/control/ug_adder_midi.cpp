/*
 * Merges the waiting messages of all inputs by repeatedly taking the one with the earliest time
 * stamp and pushing it to the single output.
 */
#include "modules/control/ug_adder_midi.h"

#include "engine/uplug.h"

std::unique_ptr<ug_base> ug_adder_midi::create_instance() const {
    return std::make_unique<ug_adder_midi>();
}

void ug_adder_midi::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(&output_, "Out", DR_OUT, DT_MIDI, "", "", 0u, "");
    pins.emplace_back(static_cast<BaseInputArray*>(&inputs_), "In", DR_IN, DT_MIDI, "", "",
                      IO_INPUT_ARRAY, "");
}

int ug_adder_midi::earliest_input() {
    int earliest = -1;
    sample_time earliest_time = 0;
    for (int i = inputs_.cursor_count() - 1; i >= 0; --i) {
        const midi_input* cursor = inputs_.GetPlug(i);
        if (cursor->is_empty()) {
            continue;
        }
        const sample_time time = cursor->peek().time;
        // Counting down with a strict comparison settles ties: with times 10, 10 and 12 on inputs
        // 0 to 2, input 1 wins.
        if (earliest < 0 || time < earliest_time) {
            earliest = i;
            earliest_time = time;
        }
    }
    return earliest;
}

void ug_adder_midi::run_block(int sample_count) {
    bool moved = false;
    for (int input = earliest_input(); input >= 0; input = earliest_input()) {
        output_.push(inputs_.GetPlug(input)->next());
        moved = true;
    }
    if (moved) {
        get_plug(kOutPlug)->WakeDownstream();
    } else {
        // Reached only by a block that moved nothing, so the unit stays awake for one more block
        // after its last message.
        set_process_routine(&ug_adder_midi::process_idle);
    }
    ug_base::run_block(sample_count);
}
