/*
 * Copies one input sample to a held value at each rising edge of the hold input and repeats that
 * value on the output until the next edge. The armed flag and the held value are carried over
 * between calls, so an edge that falls on a block boundary is still seen once.
 */
#include "modules/signal/math/ug_sample_hold.h"

#include "engine/connector.h"
#include "engine/uplug.h"

std::unique_ptr<ug_base> ug_sample_hold::create_instance() const {
    return std::make_unique<ug_sample_hold>();
}

void ug_sample_hold::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Audio", DR_IN, DT_AUDIO, "8", "", IO_NOT_POLYPHONIC, "", &audio_);
    pins.emplace_back(nullptr, "Hold", DR_IN, DT_AUDIO, "8", "", IO_AUDIO_INPUT_MARK,
                      "Freezes input signal on leading edge", &hold_);
    pins.emplace_back(nullptr, "Output", DR_OUT, DT_AUDIO, "0", "", 0u, "", &out_);
}

void ug_sample_hold::open() {
    ug_base::open();
    set_process_routine(&ug_sample_hold::sub_process);
}

void ug_sample_hold::on_plug_state_change(sample_time time, connector* wire, state_type state) {
    // A change on "Audio" ends here, because it cannot alter the output before the next edge.
    if (!wire || wire->to != get_plug(kHoldPlug)) {
        return;
    }
    if (UPlug* out = get_plug(kOutputPlug)) {
        out->TransmitState(time, state);
    }
}

void ug_sample_hold::sub_process(int start_offset, int sample_count) {
    bool armed = armed_;
    float held = held_;
    for (int i = start_offset; i < start_offset + sample_count; ++i) {
        const bool high = hold_[i] > 0.0f;
        // Armed waits for high (then samples), disarmed waits for low (then arms).
        if (high == armed) {
            if (armed) {
                held = audio_[i];
            }
            armed = !armed;
        }
        out_[i] = held;
    }
    armed_ = armed;
    held_ = held;
}
