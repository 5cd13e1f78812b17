/*
 * Inverts a logic level. A streaming input is searched by process_block, while any other input
 * event is checked at once by update, which is the only place where the level and the output value
 * change.
 */
#include "modules/control/logic/ug_logic_not.h"

#include "engine/gate_hysteresis.h"
#include "engine/uplug.h"

std::unique_ptr<ug_base> ug_logic_not::create_instance() const {
    return std::make_unique<ug_logic_not>();
}

void ug_logic_not::on_plug_state_change(sample_time, connector*, state_type state) {
    wake();
    input_state_ = state;
    if (state == ST_RUN) {
        install_process_block();
        reset_sleep_countdown();
    } else {
        update();
    }
}

void ug_logic_not::update() {
    if (!gate_hysteresis(get_plug(kInputPlug)->CurrentValue(), input_level_)) {
        return;
    }
    output_value_ = input_level_ ? 0.0f : 0.5f;
    install_process_block();
    reset_sleep_countdown();
    get_plug(kOutputPlug)->TransmitState(clock(), ST_ONE_OFF);
}

void ug_logic_not::process_block(int start_offset, int sample_count) {
    const float* in = in_;
    float* out = out_;
    // If the level switches at sample 5 of a block begun at 0, samples 0 to 4 get the old value
    // and sample 5 onwards the new one.
    const sample_time block_start = CurrentBlockStart();
    const int end = start_offset + sample_count;
    int i = start_offset;
    while (i < end) {
        // A run lasts while the level rule keeps the level; a NaN sample never ends it.
        const float value = output_value_;
        if (input_level_) {
            while (i < end && !(in[i] < kGateLowThreshold)) {
                out[i++] = value;
            }
        } else {
            while (i < end && !(in[i] > kGateHighThreshold)) {
                out[i++] = value;
            }
        }
        if (i < end) {
            // update reads the input at the unit's clock, so the clock must point at sample i. The
            // level then flips there, and the next run starts with that same sample; without the
            // flip the loop would not advance.
            set_clock(block_start + i);
            update();
        }
    }
    if (input_state_ != ST_RUN) {
        count_down_static(sample_count);
    }
}
