/*
 * Compares two inputs sample by sample and outputs one of two set levels. on_plug_state_change
 * chooses among four routines by which inputs run; they apply the same test and differ only in
 * whether an input is read per sample or once per call. When neither runs, the output is filled
 * with one level while the unit counts down to sleep.
 */
#include "modules/signal/math/ug_comparator.h"

#include <algorithm>

#include "engine/connector.h"
#include "engine/uplug.h"

std::unique_ptr<ug_base> ug_comparator::create_instance() const {
    return std::make_unique<ug_comparator>();
}

void ug_comparator::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Input A", DR_IN, DT_AUDIO, "8", "", IO_AUDIO_INPUT_MARK,
                      "The 2 inputs are compared.  The output goes either high or low depending",
                      &a_);
    pins.emplace_back(nullptr, "Input B", DR_IN, DT_AUDIO, "8", "", IO_AUDIO_INPUT_MARK, "", &b_);
    pins.emplace_back(nullptr, "Output", DR_OUT, DT_AUDIO, "0", "", 0u, "", &out_);
    pins.emplace_back(&high_volts_, "Hi Out Val", DR_PARAMETER, DT_DOUBLE, "5", "", 0u, "");
    pins.emplace_back(&low_volts_, "Lo Out Val", DR_PARAMETER, DT_DOUBLE, "-5", "", 0u, "");
}

void ug_comparator::open() {
    ug_base::open();
    // This routine reads both inputs at every sample, so it is right whatever their states turn
    // out to be.
    set_process_routine(&ug_comparator::sub_process_both_streaming);
}

ug_comparator::levels ug_comparator::output_levels() const {
    // The settings are in volts and samples in tenths of that: 5 V becomes 0.5. Each routine calls
    // this afresh, so a new setting holds from its next call.
    return {static_cast<float>(high_volts_ * 0.1), static_cast<float>(low_volts_ * 0.1)};
}

void ug_comparator::on_plug_state_change(sample_time time, connector* wire, state_type) {
    const UPlug* a = get_plug(kInputAPlug);
    const UPlug* b = get_plug(kInputBPlug);
    if (!a || !b) {
        return;
    }
    // A new output value changes the output even while both inputs rest: it is announced,
    // and a static output is formed again, rather than waiting for the next input change.
    const bool setting_changed = wire && wire->to != a && wire->to != b;
    state_type out_state = std::max(a->state(), b->state());
    if (setting_changed) {
        // With both inputs stopped the state would otherwise be ST_STOP, and the new level would
        // go unannounced. A running input keeps ST_RUN.
        out_state = std::max(out_state, ST_ONE_OFF);
    }
    // Below ST_RUN neither input runs. Past this branch at least one does, so a resting A means
    // that B streams, and the other way round.
    if (out_state < ST_RUN) {
        reset_sleep_countdown();
        set_process_routine(&ug_comparator::sub_process_static);
    } else if (a->state() < ST_RUN) {
        set_process_routine(&ug_comparator::sub_process_a_static);
    } else if (b->state() < ST_RUN) {
        set_process_routine(&ug_comparator::sub_process_b_static);
    } else {
        set_process_routine(&ug_comparator::sub_process_both_streaming);
    }
    if (UPlug* out = get_plug(kOutputPlug)) {
        out->TransmitState(time, out_state);
    }
}

void ug_comparator::sub_process_both_streaming(int start_offset, int sample_count) {
    const levels v = output_levels();
    for (int i = start_offset; i < start_offset + sample_count; ++i) {
        // Equal inputs, or a NaN in either, give the low level.
        out_[i] = a_[i] > b_[i] ? v.high : v.low;
    }
}

void ug_comparator::sub_process_a_static(int start_offset, int sample_count) {
    const levels v = output_levels();
    // A rests, so its first sample of the call stands for all of them.
    const float a = a_[start_offset];
    for (int i = start_offset; i < start_offset + sample_count; ++i) {
        out_[i] = a > b_[i] ? v.high : v.low;
    }
}

void ug_comparator::sub_process_b_static(int start_offset, int sample_count) {
    const levels v = output_levels();
    const float b = b_[start_offset];
    for (int i = start_offset; i < start_offset + sample_count; ++i) {
        out_[i] = a_[i] > b ? v.high : v.low;
    }
}

void ug_comparator::sub_process_static(int start_offset, int sample_count) {
    const levels v = output_levels();
    std::fill_n(out_ + start_offset, sample_count,
                a_[start_offset] > b_[start_offset] ? v.high : v.low);
    // Counts the samples just written; on_plug_state_change restarts this count whenever it
    // selects this routine.
    count_down_static(sample_count);
}
