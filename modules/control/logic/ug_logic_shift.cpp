#include "modules/control/logic/ug_logic_shift.h"

#include <string>

#include "engine/gate_hysteresis.h"

std::unique_ptr<ug_base> ug_logic_shift::create_instance() const {
    return std::make_unique<ug_logic_shift>();
}

void ug_logic_shift::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Clock", DR_IN, DT_AUDIO, "", "", IO_AUDIO_INPUT_MARK, "");
    pins.emplace_back(nullptr, "Input", DR_IN, DT_AUDIO, "", "", IO_AUDIO_INPUT_MARK, "");
    pins.emplace_back(nullptr, "Reset", DR_IN, DT_AUDIO, "", "", IO_AUDIO_INPUT_MARK, "");
    for (int bit = 0; bit < kBits; ++bit) {
        pins.emplace_back(nullptr, "B" + std::to_string(bit), DR_OUT, DT_AUDIO, "", "", 0u, "");
    }
}

void ug_logic_shift::evaluate() {
    const uint32_t old_bits = bits_;
    if (gate_hysteresis(input_value(kResetPlug), reset_level_) && reset_level_) {
        bits_ = 0;
    }
    // The data input makes no edge of its own: its level is sampled at every evaluation.
    gate_hysteresis(input_value(kInputPlug), input_level_);
    // Not held off by "Reset": a clock at the same sample as a reset shifts into the cleared
    // register.
    if (gate_hysteresis(input_value(kClockPlug), clock_level_) && clock_level_) {
        bits_ = (bits_ << 1) | input_level_;
    }
    const uint32_t changed = old_bits ^ bits_;
    for (int bit = 0; bit < kBits; ++bit) {
        if (changed & (1u << bit)) {
            set_output(bit, (bits_ >> bit) & 1u ? kHigh : kLow);
        }
    }
}
