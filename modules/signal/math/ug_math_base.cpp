/*
 * Runs the two-input arithmetic units: a plug event looks at both input states, installs the
 * matching routine and passes the resulting state downstream. With both inputs at rest, one sample
 * is computed through the subclass, stored in held_value_ and repeated until the countdown ends.
 * The subclass supplies only the arithmetic and reads the sample pointers bound here.
 */
#include "modules/signal/math/ug_math_base.h"

#include <algorithm>
#include <utility>

#include "engine/uplug.h"

void ug_math_base::describe_two_inputs(std::vector<InterfaceObject>& pins, uint32_t input1_flags,
                                       uint32_t input2_flags, std::string input1_description) {
    // These three entries must stay in the order of kInput1Plug, kInput2Plug and kOutputPlug.
    pins.emplace_back(nullptr, "Input 1", DR_IN, DT_AUDIO, "8", "", input1_flags,
                      std::move(input1_description), &in1_);
    pins.emplace_back(nullptr, "Input 2", DR_IN, DT_AUDIO, "8", "", input2_flags, "", &in2_);
    pins.emplace_back(nullptr, "Output", DR_OUT, DT_AUDIO, "0", "", 0u, "", &out_);
}

bool ug_math_base::wants_polyphony() const {
    const UPlug* in1 = get_plug(kInput1Plug);
    const UPlug* in2 = get_plug(kInput2Plug);
    return in1 && in2 && in1->has_flag(UPF_REACHED) && in2->has_flag(UPF_REACHED);
}

void ug_math_base::on_plug_state_change(sample_time time, connector*, state_type) {
    const UPlug* in1 = get_plug(kInput1Plug);
    const UPlug* in2 = get_plug(kInput2Plug);
    if (!in1 || !in2) {
        return;
    }
    const state_type s1 = in1->state();
    const state_type s2 = in2->state();
    state_type out_state = std::max(s1, s2);
    bool decided = false;

    // Exactly 0.0 (either sign) is silence whatever the other input does; a NaN is not.
    if (zero_short_circuit_) {
        // Lowering the state is enough here: with Input 1 resting at 0 and Input 2 streaming,
        // ST_RUN becomes ST_ONE_OFF and the test further down picks the static routine.
        if (s1 < ST_RUN && in1->CurrentValue() == 0.0f) {
            out_state = ST_ONE_OFF;
        }
        if (s2 < ST_RUN && in2->CurrentValue() == 0.0f) {
            out_state = ST_ONE_OFF;
            reset_sleep_countdown();
            set_process_routine(&ug_math_base::sub_process_static);
            decided = true;
        }
    }
    if (!decided) {
        if (out_state < ST_RUN) {
            reset_sleep_countdown();
            set_process_routine(&ug_math_base::sub_process_static);
        } else if (s1 < ST_RUN) {
            set_process_routine(&ug_math_base::process_input1_static);
        } else if (s2 < ST_RUN) {
            set_process_routine(&ug_math_base::process_input2_static);
        } else {
            set_process_routine(&ug_math_base::process_both_streaming);
        }
    }
    if (UPlug* out = get_plug(kOutputPlug)) {
        out->TransmitState(time, out_state);
    }
}

// Needs at least one sample, since the first is computed unconditionally. With 64 samples, one is
// computed and 63 are filled and counted; later calls go straight to the fill routine.
void ug_math_base::sub_process_static(int start_offset, int sample_count) {
    // For a single sample it does not matter which input counts as static, so this routine serves
    // both.
    process_input2_static(start_offset, 1);
    held_value_ = out_[start_offset];
    set_process_routine(&ug_math_base::sub_process_fill);
    if (sample_count > 1) {
        std::fill_n(out_ + start_offset + 1, sample_count - 1, held_value_);
        count_down_static(sample_count - 1);
    }
}

void ug_math_base::sub_process_fill(int start_offset, int sample_count) {
    std::fill_n(out_ + start_offset, sample_count, held_value_);
    count_down_static(sample_count);
}
