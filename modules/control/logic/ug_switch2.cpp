/*
 * Routes one of several inputs to a single output. The last state of every input is kept, so that
 * select can announce the right state when the choice moves to an input whose own event came
 * earlier. Events on the chosen input are passed on to the output, and the process routine follows
 * that input's state: copy while it streams, copy_and_count otherwise.
 */
#include "modules/control/logic/ug_switch2.h"

#include <algorithm>

#include "engine/connector.h"
#include "engine/uplug.h"

ug_switch2::ug_switch2() {
    set_process_routine(&ug_switch2::copy);
}

std::unique_ptr<ug_base> ug_switch2::create_instance() const {
    return std::make_unique<ug_switch2>();
}

void ug_switch2::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(&choice_, "Choice", DR_IN, DT_ENUM, "0", "1,2,3", 0u,
                      "Chooses which output to route the input signal to.  Connect to a 'List "
                      "Entry' module.");
    pins.emplace_back(nullptr, "Output", DR_OUT, DT_AUDIO, "", "", 0u, "", &output_samples_);
    pins.emplace_back(nullptr, "Spare Input", DR_IN, DT_AUDIO, "", "",
                      IO_NOT_POLYPHONIC | IO_RENAME | IO_AUTODUPLICATE | IO_DYNAMIC, "");
}

void ug_switch2::open() {
    // The size of this array serves as the input count everywhere else, so it must be set before
    // select, which returns at once when it is empty.
    input_states_.assign(static_cast<size_t>(std::max(audio_input_count(), 0)), ST_STOP);
    ug_base::open();
    select();
}

void ug_switch2::select() {
    const int inputs = static_cast<int>(input_states_.size());
    if (inputs <= 0) {
        return;
    }
    // With 3 inputs, a choice of 7 becomes index 2, read from plug 4; a negative choice becomes
    // index 0.
    current_input_ = static_cast<int16_t>(std::clamp(static_cast<int>(choice_), 0, inputs - 1));
    input_samples_ = get_plug(current_input_ + kFirstInputPlug)->GetSamples();
    // The output's content changes with the choice even if the new input is static, so at least a
    // one-off is announced; a streaming input is announced as streaming.
    get_plug(kOutputPlug)
        ->TransmitState(clock(),
                        std::max(input_states_[static_cast<size_t>(current_input_)], ST_ONE_OFF));
}

void ug_switch2::on_plug_state_change(sample_time, connector* wire, state_type state) {
    const int pin = index_of_plug(wire ? wire->to : nullptr);
    const int inputs = static_cast<int>(input_states_.size());
    if (pin >= kFirstInputPlug) {
        const int input = pin - kFirstInputPlug;
        if (input < inputs) {
            input_states_[static_cast<size_t>(input)] = state;
        }
        // The output and the process routine depend on the chosen input alone, so both stay as
        // they are.
        if (input != current_input_) {
            return;
        }
        get_plug(kOutputPlug)->TransmitState(clock(), state);
    } else if (pin == kChoicePlug) {
        select();
    }
    // This test has to come before the array access below: without inputs current_input_ is still
    // 0, which would index an empty array.
    if (inputs <= 0) {
        set_process_routine(&ug_base::process_idle);
    } else if (input_states_[static_cast<size_t>(current_input_)] == ST_RUN) {
        set_process_routine(&ug_switch2::copy);
    } else {
        // Restarts the countdown so that the static value is written through the whole output
        // buffer before the unit sleeps.
        reset_sleep_countdown();
        set_process_routine(&ug_switch2::copy_and_count);
    }
}

void ug_switch2::copy(int start_offset, int sample_count) {
    // The pointer stays null until select has found an input.
    if (input_samples_) {
        std::copy_n(input_samples_ + start_offset, sample_count, output_samples_ + start_offset);
    }
}

void ug_switch2::copy_and_count(int start_offset, int sample_count) {
    copy(start_offset, sample_count);
    count_down_static(sample_count);
}
