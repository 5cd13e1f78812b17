/*
 * Drives logic units by calling evaluate() when their inputs change and writing the outputs in
 * between. While an input streams, scan_inputs() looks for gate changes sample by sample;
 * otherwise a state change evaluates once and run_outputs() works until the outputs settle.
 * setup_audio_plugs() must come first, as it fills the lists the others use.
 */
#include "modules/control/logic/ug_logic_complex.h"

#include "engine/gate_hysteresis.h"
#include "engine/uplug.h"

ug_logic_complex::ug_logic_complex() {
    set_process_routine(&ug_logic_complex::run_outputs);
}

// Rebuilds the lists, with all gate levels low. Outputs are numbered among the audio outputs
// alone, so output 0 need not be plug 0.
void ug_logic_complex::setup_audio_plugs() {
    ug_base::setup_audio_plugs();
    input_plugs_.clear();
    outputs_.clear();
    std::vector<UPlug*> output_plugs;
    for (int i = 0; i < plug_count(); ++i) {
        UPlug* plug = get_plug(i);
        if (plug->data_type() != DT_AUDIO) {
            continue;
        }
        if (plug->direction() == DR_IN) {
            input_plugs_.push_back(i);
        } else if (plug->direction() == DR_OUT) {
            output_plugs.push_back(plug);
        }
    }
    input_levels_.assign(input_plugs_.size(), 0);
    input_pointers_.assign(input_plugs_.size(), nullptr);
    outputs_.resize(output_plugs.size());
    for (size_t i = 0; i < output_plugs.size(); ++i) {
        outputs_[i].set_mode(smart_output::kJump);
        outputs_[i].bind(output_plugs[i]);
    }
}

float ug_logic_complex::input_value(int plug) const {
    const UPlug* p = get_plug(plug);
    return p ? p->CurrentValue() : 0.0f;
}

void ug_logic_complex::set_output(int index, float value) {
    if (index >= 0 && index < output_count()) {
        // Stamped with the unit's clock, which scan_inputs() moves to the sample of the change.
        outputs_[static_cast<size_t>(index)].set_value(clock(), value, 0);
    }
}

void ug_logic_complex::on_plug_state_change(sample_time, connector*, state_type) {
    wake();
    for (int i = plug_count() - 1; i >= 0; --i) {
        const UPlug* plug = get_plug(i);
        // One running input is enough to need scanning.
        if (plug->direction() == DR_IN && plug->state() == ST_RUN) {
            streaming_ = true;
            set_process_routine(&ug_logic_complex::scan_inputs);
            return;
        }
    }
    streaming_ = false;
    set_process_routine(&ug_logic_complex::run_outputs);
    // Without a stream nothing scans the samples, so the new values are taken up here.
    evaluate();
}

// Splits the block at each gate change. With clock 1000, offset 0 and 64 samples, a change at
// sample 10 writes samples 0 to 9 with the old values, sets the clock to 1010 and evaluates; the
// remaining 54 follow.
void ug_logic_complex::scan_inputs(int start_offset, int sample_count) {
    const size_t inputs = input_plugs_.size();
    for (size_t k = 0; k < inputs; ++k) {
        input_pointers_[k] = get_plug(input_plugs_[k])->GetSamples() + start_offset;
    }
    // The unit's clock marks how far the outputs have been written.
    const sample_time scan_start = clock();
    sample_time c = scan_start;
    for (int s = 0; s < sample_count; ++s, ++c) {
        bool changed = false;
        for (size_t k = 0; k < inputs; ++k) {
            // No short-circuit here: each input's stored level must be updated even after a change
            // was found.
            changed |= gate_hysteresis(input_pointers_[k][s], input_levels_[k]);
        }
        if (!changed) {
            continue;
        }
        const int written = static_cast<int>(c - clock());
        if (written > 0) {
            // Must precede evaluate(), or the new values would reach samples before the change.
            run_outputs(start_offset, written);
            start_offset += written;
        }
        set_clock(c);
        evaluate();
    }
    const int rest = static_cast<int>(c - clock());
    if (rest > 0) {
        run_outputs(start_offset, rest);
    }
}

void ug_logic_complex::run_outputs(int start_offset, int sample_count) {
    bool settled = true;
    for (smart_output& output : outputs_) {
        output.process(start_offset, sample_count, settled);
    }
    // Going idle while an input streams would end the scanning and miss later edges.
    if (settled && !streaming_) {
        set_process_routine(&ug_base::process_idle);
    }
}
