/*
 * Scans all inputs sample by sample, keeps a level for each and asks the derived gate_function for
 * a new answer only when a level has changed. Input events record which inputs stream and put the
 * scan back to work; the scan then finds the exact sample of a change itself and passes it to
 * update_output. The cached output value is written to every scanned sample, changed or not.
 */
#include "modules/control/logic/ug_logic_gate.h"

#include <algorithm>

#include "engine/connector.h"
#include "engine/gate_hysteresis.h"
#include "engine/uplug.h"

ug_logic_gate::ug_logic_gate() {
    set_process_routine(&ug_logic_gate::scan_inputs);
}

void ug_logic_gate::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Output", DR_OUT, DT_AUDIO, "", "", 0u, "", &output_samples_);
    pins.emplace_back(nullptr, "Input", DR_IN, DT_AUDIO, "", "",
                      IO_AUDIO_INPUT_MARK | IO_AUTODUPLICATE | IO_DYNAMIC, "");
}

void ug_logic_gate::setup_audio_plugs() {
    ug_base::setup_audio_plugs();
    input_count_ = audio_input_count();
    const auto count = static_cast<size_t>(input_count_);
    input_levels_.assign(count, 0);
    input_states_.assign(count, ST_STOP);
    input_pointers_.assign(count, nullptr);
    max_state_ = ST_STOP;
    // Needs the levels sized and cleared above. It cannot move to the constructor, where the pure
    // virtual gate_function has no derived version yet. A gate that answers 1 to all-low inputs
    // starts at 0.5.
    output_value_ = gate_function() ? kHigh : kLow;
}

int ug_logic_gate::high_input_count() const {
    return static_cast<int>(std::count(input_levels_.begin(), input_levels_.end(), uint8_t{1}));
}

void ug_logic_gate::on_plug_state_change(sample_time, connector* wire, state_type state) {
    const int input = index_of_plug(wire ? wire->to : nullptr) - kFirstInputPlug;
    if (input < 0 || input >= input_count_) {
        return;
    }
    // A one-off of another input has been taken by now; only the newest one counts as such.
    for (int i = 0; i < input_count_; ++i) {
        state_type& stored = input_states_[static_cast<size_t>(i)];
        stored = i == input ? state : (stored == ST_ONE_OFF ? ST_STOP : stored);
    }
    // One streaming input is enough to keep the unit awake, so only the highest state matters;
    // this relies on ST_RUN ranking above the other states.
    max_state_ = *std::max_element(input_states_.begin(), input_states_.end());
    set_process_routine(&ug_logic_gate::scan_inputs);
}

void ug_logic_gate::scan_inputs(int start_offset, int sample_count) {
    for (int i = 0; i < input_count_; ++i) {
        input_pointers_[static_cast<size_t>(i)] =
            get_plug(kFirstInputPlug + i)->GetSamples() + start_offset;
    }
    float* out = output_samples_ + start_offset;
    const sample_time start = clock();
    for (int s = 0; s < sample_count; ++s) {
        bool changed = false;
        for (int i = 0; i < input_count_; ++i) {
            const auto k = static_cast<size_t>(i);
            // The non-short-circuit |= matters: each input's level must be brought up to date at
            // this sample even after another input has already reported a change.
            changed |= gate_hysteresis(input_pointers_[k][s], input_levels_[k]);
        }
        if (changed) {
            update_output(start + s);
        }
        out[s] = output_value_;
    }
    if (max_state_ != ST_RUN) {
        count_down_static(sample_count);
    }
}

void ug_logic_gate::update_output(sample_time time) {
    // A level change need not change the answer. When the value stays the same, nothing is
    // announced and the sleep countdown is not restarted.
    const float value = gate_function() ? kHigh : kLow;
    if (value == output_value_) {
        return;
    }
    output_value_ = value;
    get_plug(kOutputPlug)->TransmitState(time, ST_ONE_OFF);
    reset_sleep_countdown();
    set_process_routine(&ug_logic_gate::scan_inputs);
}
