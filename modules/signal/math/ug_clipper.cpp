/*
 * Clips a signal sample by sample while an input runs, and otherwise fills its output with one
 * clipped value until it can sleep. on_plug_state_change picks between the two routines and passes
 * the combined input state on to the output.
 */
#include "modules/signal/math/ug_clipper.h"

#include <algorithm>

#include "engine/uplug.h"

std::unique_ptr<ug_base> ug_clipper::create_instance() const {
    return std::make_unique<ug_clipper>();
}

// The pins are added in the order of kSignalPlug to kOutputPlug, the indices get_plug is given.
void ug_clipper::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Signal In", DR_IN, DT_AUDIO, "0", "", IO_AUDIO_INPUT_MARK, "",
                      &in_);
    pins.emplace_back(nullptr, "Hi Limit", DR_IN, DT_AUDIO, "5", "", IO_AUDIO_INPUT_MARK,
                      "Clips any input signal above this voltage", &hi_);
    pins.emplace_back(nullptr, "Lo Limit", DR_IN, DT_AUDIO, "-2", "-100, 0, 0, -10",
                      IO_AUDIO_INPUT_MARK, "Clips any input signal below this voltage", &lo_);
    pins.emplace_back(nullptr, "Signal Out", DR_OUT, DT_AUDIO, "", "", 0u, "", &out_);
}

void ug_clipper::open() {
    ug_base::open();
    set_process_routine(&ug_clipper::sub_process_streaming);
}

void ug_clipper::on_plug_state_change(sample_time time, connector*, state_type) {
    // The output takes the highest state among the inputs, so one running limit is enough to keep
    // it streaming.
    state_type out_state = ST_STOP;
    for (int p : {kSignalPlug, kHiLimitPlug, kLoLimitPlug}) {
        if (const UPlug* input = get_plug(p)) {
            out_state = std::max(out_state, input->state());
        }
    }
    if (out_state == ST_RUN) {
        set_process_routine(&ug_clipper::sub_process_streaming);
    } else {
        // Restarts the count, so a changed resting value is written out in full before the unit
        // sleeps.
        reset_sleep_countdown();
        set_process_routine(&ug_clipper::sub_process_static);
    }
    if (UPlug* out = get_plug(kOutputPlug)) {
        out->TransmitState(time, out_state);
    }
}

void ug_clipper::sub_process_streaming(int start_offset, int sample_count) {
    for (int i = start_offset; i < start_offset + sample_count; ++i) {
        out_[i] = clip(in_[i], hi_[i], lo_[i]);
    }
}

void ug_clipper::sub_process_static(int start_offset, int sample_count) {
    std::fill_n(out_ + start_offset, sample_count,
                clip(in_[start_offset], hi_[start_offset], lo_[start_offset]));
    count_down_static(sample_count);
}
