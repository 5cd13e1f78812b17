#include "modules/signal/math/ug_monostable.h"

#include <cstdint>

#include "engine/connector.h"
#include "engine/gate_hysteresis.h"
#include "engine/uplug.h"

std::unique_ptr<ug_base> ug_monostable::create_instance() const {
    return std::make_unique<ug_monostable>();
}

void ug_monostable::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Signal in", DR_IN, DT_AUDIO, "0", "", IO_AUDIO_INPUT_MARK, "",
                      &in_);
    pins.emplace_back(nullptr, "Pulse Length", DR_IN, DT_AUDIO, "0.1", "", IO_AUDIO_INPUT_MARK,
                      "10 Volt = 1 Second");
    pins.emplace_back(nullptr, "Signal Out", DR_OUT, DT_AUDIO, "", "", 0u, "", &out_);
}

double ug_monostable::pulse_samples(float length_value, double sample_rate_hz) {
    const double samples = static_cast<double>(length_value) * sample_rate_hz;
    if (!(samples > 1.0)) {
        return 1.0;
    }
    return samples < kLongestPulse ? samples : kLongestPulse;
}

void ug_monostable::open() {
    ug_base::open();
    install_routine();
}

void ug_monostable::install_routine() {
    set_process_routine(&ug_monostable::sub_process);
    reset_sleep_countdown();
    countdown_from_ = clock();
}

void ug_monostable::on_plug_state_change(sample_time, connector* wire, state_type state) {
    wake();
    if (!wire || wire->to != get_plug(kSignalPlug)) {
        return;  // the pulse length is read at each trigger
    }
    input_state_ = state;
    if (state == ST_RUN) {
        install_routine();
    } else {
        edge_step();
    }
}

void ug_monostable::edge_step() {
    const UPlug* input = get_plug(kSignalPlug);
    if (!input || !gate_hysteresis(input->CurrentValue(), gate_) || !gate_ ||
        output_value_ != 0.0f) {
        return;
    }
    output_value_ = kPulseLevel;
    install_routine();
    const sample_time now = clock();
    if (UPlug* out = get_plug(kOutputPlug)) {
        out->TransmitState(now, ST_ONE_OFF);
    }
    const UPlug* length_plug = get_plug(kPulseLengthPlug);
    const double length =
        pulse_samples(length_plug ? length_plug->CurrentValue() : 0.0f, sample_rate());
    pulse_end_ = static_cast<sample_time>(static_cast<double>(now) + length);
    if (length > block_size()) {
        queue_function_call(pulse_end_, &ug_monostable::end_pulse_when_due);
    }
}

void ug_monostable::pulse_end_step() {
    pulse_end_ = kNoPulse;
    output_value_ = 0.0f;
    install_routine();
    if (UPlug* out = get_plug(kOutputPlug)) {
        out->TransmitState(clock(), ST_ONE_OFF);
    }
}

void ug_monostable::end_pulse_when_due() {
    if (pulse_end_ != kNoPulse && pulse_end_ <= clock()) {
        pulse_end_step();
    }
}

void ug_monostable::sub_process(int start_offset, int sample_count) {
    const sample_time call_start = clock();
    int offset = start_offset;
    int remaining = sample_count;
    while (remaining > 0) {
        // A pulse whose end went by unseen (the unit was suspended over it) ends now, so the
        // output never sticks at 5 V with every edge ignored.
        if (pulse_end_ != kNoPulse && pulse_end_ < clock()) {
            pulse_end_step();
        }
        int chunk = remaining;
        // No pulse (-1) is a huge unsigned distance, and cuts nothing.
        const auto to_end = static_cast<uint64_t>(pulse_end_ - clock());
        if (to_end < static_cast<uint64_t>(chunk)) {
            chunk = static_cast<int>(to_end);
        }
        int written = 0;
        while (written < chunk) {
            const float x = in_[offset + written];
            const bool keeps = gate_ ? x >= kGateLowThreshold : x <= kGateHighThreshold;
            if (!keeps) {
                break;
            }
            out_[offset + written] = output_value_;
            ++written;
        }
        set_clock(clock() + written);
        offset += written;
        remaining -= written;
        if (written < chunk) {
            // The input crosses a threshold at this sample: it is processed with the new gate.
            // A value that moves the gate nowhere (NaN) is written as it stands.
            const uint8_t gate_before = gate_;
            edge_step();
            if (gate_ == gate_before) {
                out_[offset] = output_value_;
                set_clock(clock() + 1);
                ++offset;
                --remaining;
            }
        }
        if (clock() == pulse_end_) {
            pulse_end_step();
        }
    }
    if (input_state_ != ST_RUN) {
        // Only the samples since the last change count: the buffer must hold the new value
        // for one whole engine block before the unit rests on it.
        const sample_time from = countdown_from_ > call_start ? countdown_from_ : call_start;
        count_down_static(static_cast<int>(clock() - from));
    }
}
