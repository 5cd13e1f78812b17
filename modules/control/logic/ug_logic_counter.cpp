/*
 * Moves one high output along the wired outputs. open takes the step count from the plugs, and
 * evaluate, reached through the base, settles the new step first and then touches only the two
 * outputs concerned.
 */
#include "modules/control/logic/ug_logic_counter.h"

#include "engine/gate_hysteresis.h"

std::unique_ptr<ug_base> ug_logic_counter::create_instance() const {
    return std::make_unique<ug_logic_counter>();
}

void ug_logic_counter::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Clock", DR_IN, DT_AUDIO, "", "", IO_AUDIO_INPUT_MARK, "");
    pins.emplace_back(nullptr, "Reset", DR_IN, DT_AUDIO, "", "", IO_AUDIO_INPUT_MARK, "");
    pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "", "", IO_AUTODUPLICATE, "");
}

void ug_logic_counter::open() {
    ug_base::open();
    step_count_ = plug_count() - kFirstOutputPlug;
    set_output(0, kHigh);
}

void ug_logic_counter::evaluate() {
    const int old_step = step_;
    if (gate_hysteresis(input_value(kResetPlug), reset_level_) && reset_level_) {
        step_ = 0;
    }
    // The level is updated before Reset is tested, so a clock that rises under a high Reset is
    // used up and causes no step on release. With 3 outputs, step 2 becomes 3 and wraps to 0.
    if (gate_hysteresis(input_value(kClockPlug), clock_level_) && clock_level_ && !reset_level_) {
        // With no outputs at all there is only step 0.
        if (++step_ >= step_count_) {
            step_ = 0;
        }
    }
    if (step_ != old_step) {
        set_output(old_step, kLow);
        set_output(step_, kHigh);
    }
}
