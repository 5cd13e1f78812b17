/*
 * Counts clock edges and shows the count's low bits on the outputs. The plug order must match
 * kClockPlug and kResetPlug.
 */
#include "modules/control/logic/ug_logic_Bin_Count.h"

#include <string>

#include "engine/gate_hysteresis.h"

std::unique_ptr<ug_base> ug_logic_Bin_Count::create_instance() const {
    return std::make_unique<ug_logic_Bin_Count>();
}

void ug_logic_Bin_Count::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Clock", DR_IN, DT_AUDIO, "", "", IO_AUDIO_INPUT_MARK, "");
    pins.emplace_back(nullptr, "Reset", DR_IN, DT_AUDIO, "", "", IO_AUDIO_INPUT_MARK, "");
    for (int bit = 0; bit < kBits; ++bit) {
        pins.emplace_back(nullptr, "B" + std::to_string(bit), DR_OUT, DT_AUDIO, "", "", 0u, "");
    }
}

void ug_logic_Bin_Count::evaluate() {
    const uint32_t old_count = count_;
    // The hysteresis call reports a change and updates the stored level, so change and high level
    // together mean a rising edge.
    if (gate_hysteresis(input_value(kResetPlug), reset_level_) && reset_level_) {
        count_ = 0;
    }
    // The clock level is followed during reset too, so an edge arriving then is used up, not
    // counted later.
    if (gate_hysteresis(input_value(kClockPlug), clock_level_) && clock_level_ && !reset_level_) {
        ++count_;
    }
    // Only flipped bits are written: 3 to 4 gives 011 ^ 100 = 111, so B0 to B2.
    const uint32_t changed = old_count ^ count_;
    for (int bit = 0; bit < kBits; ++bit) {
        if (changed & (1u << bit)) {
            set_output(bit, (count_ >> bit) & 1u ? kHigh : kLow);
        }
    }
}
