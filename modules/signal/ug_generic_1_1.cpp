/*
 * Runs a subclass's process_block over one input and one output; each state change wakes the unit,
 * is passed on to the output and picks either the plain routine or the counting one.
 */
#include "modules/signal/ug_generic_1_1.h"

#include "engine/uplug.h"

void ug_generic_1_1::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Signal in", DR_IN, DT_AUDIO, "0", "", IO_AUDIO_INPUT_MARK, "",
                      &in_);
    pins.emplace_back(nullptr, "Signal Out", DR_OUT, DT_AUDIO, "", "", 0u, "", &out_);
}

void ug_generic_1_1::open() {
    set_process_routine(&ug_generic_1_1::process_block);
    ug_base::open();
}

void ug_generic_1_1::on_plug_state_change(sample_time time, connector*, state_type state) {
    wake();
    if (UPlug* out = get_plug(kOutputPlug)) {
        out->TransmitState(time, state);
    }
    if (state == ST_RUN) {
        set_process_routine(&ug_generic_1_1::process_block);
    } else {
        reset_sleep_countdown();
        set_process_routine(&ug_generic_1_1::sub_process_counting);
    }
}

void ug_generic_1_1::sub_process_counting(int start_offset, int sample_count) {
    // Processing precedes the countdown, so the range in which the count runs out is still
    // written.
    process_block(start_offset, sample_count);
    count_down_static(sample_count);
}
