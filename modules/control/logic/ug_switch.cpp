/*
 * Routes one input to one of several outputs. select changes the target and marks the old output
 * for clearing, and on_plug_state_change then picks the process routine that fits: plain copy,
 * copy with clearing, or both with a sleep countdown when the input is not streaming. The routines
 * share the sample pointers that select sets, so an event has to reach select before the routine
 * is chosen.
 */
#include "modules/control/logic/ug_switch.h"

#include <algorithm>

#include "engine/connector.h"
#include "engine/uplug.h"

ug_switch::ug_switch() {
    set_process_routine(&ug_switch::copy);
}

std::unique_ptr<ug_base> ug_switch::create_instance() const {
    return std::make_unique<ug_switch>();
}

void ug_switch::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(&choice_, "Choice", DR_IN, DT_ENUM, "0", "1,2,3", 0u,
                      "Chooses which output to route the input signal to.  Connect to a 'List "
                      "Entry' module.");
    pins.emplace_back(nullptr, "Input", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "",
                      &input_samples_);
    pins.emplace_back(nullptr, "Spare Output", DR_OUT, DT_AUDIO, "", "",
                      IO_RENAME | IO_AUTODUPLICATE | IO_DYNAMIC, "");
}

void ug_switch::open() {
    ug_base::open();
    select();
}

int ug_switch::chosen_output() const {
    return current_output_ ? index_of_plug(current_output_) - kFirstOutputPlug : -1;
}

void ug_switch::select() {
    const int outputs = audio_output_count();
    if (outputs <= 0) {
        return;
    }
    // Before the first choice there is no old output to clear. Afterwards its buffer is
    // remembered, and its receivers are told now that the signal changes.
    if (current_output_) {
        clear_samples_ = current_output_->GetSamples();
        clear_countdown_ = block_size();
        current_output_->TransmitState(clock(), ST_ONE_OFF);
    }
    // With 3 outputs, a choice of 5 becomes index 2 and so plug 4; a negative choice becomes index
    // 0.
    const int index = std::clamp(static_cast<int>(choice_), 0, outputs - 1);
    current_output_ = get_plug(index + kFirstOutputPlug);
    output_samples_ = current_output_->GetSamples();
    // Even a static input is news to the newly chosen output, so a stopped state is raised to a
    // one-off change.
    current_output_->TransmitState(clock(), input_state_ == ST_STOP ? ST_ONE_OFF : input_state_);
}

void ug_switch::on_plug_state_change(sample_time, connector* wire, state_type state) {
    const int pin = index_of_plug(wire ? wire->to : nullptr);
    if (pin == kChoicePlug) {
        select();
    } else if (pin == kInputPlug) {
        // Recorded even without a chosen output, because select and the choice of routine below
        // both depend on it.
        input_state_ = state;
        if (current_output_) {
            current_output_->TransmitState(clock(), state);
        }
    }
    if (audio_output_count() <= 0) {
        set_process_routine(&ug_base::process_idle);
    } else if (input_state_ == ST_RUN) {
        if (clear_samples_) {
            set_process_routine(&ug_switch::clear_and_copy);
        } else {
            set_process_routine(&ug_switch::copy);
        }
    } else {
        // A static input still has to be copied into the output buffer, and an old output cleared,
        // before the unit may sleep, so the countdown starts afresh.
        reset_sleep_countdown();
        set_process_routine(&ug_switch::clear_copy_and_count);
    }
}

void ug_switch::copy(int start_offset, int sample_count) {
    if (output_samples_) {
        std::copy_n(input_samples_ + start_offset, sample_count, output_samples_ + start_offset);
    }
}

void ug_switch::clear_previous(int start_offset, int sample_count) {
    if (!clear_samples_) {
        return;
    }
    std::fill_n(clear_samples_ + start_offset, sample_count, 0.0f);
    clear_countdown_ -= sample_count;
    if (clear_countdown_ < 0) {
        clear_samples_ = nullptr;
        // Only the streaming routine may be swapped for plain copy. When clear_copy_and_count is
        // installed it has to stay, or the countdown to sleep would stop.
        if (current_process_routine() == static_cast<process_routine>(&ug_switch::clear_and_copy)) {
            set_process_routine(&ug_switch::copy);
        }
    }
}

void ug_switch::clear_and_copy(int start_offset, int sample_count) {
    // Clearing comes first because a repeated choice can make the old and the new output the same
    // buffer; in the other order the zeros would wipe out the copied signal.
    clear_previous(start_offset, sample_count);
    copy(start_offset, sample_count);
}

void ug_switch::clear_copy_and_count(int start_offset, int sample_count) {
    clear_and_copy(start_offset, sample_count);
    count_down_static(sample_count);
}
