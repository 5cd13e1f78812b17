/*
 * Mixes two signals into one under a control signal, with a choice of fade laws. A plug event
 * picks the routine: gains worked out per sample while Mix streams, stored gains otherwise, with a
 * countdown to sleep once no input streams. A new law, or an event on a resting Mix, first
 * refreshes the stored gains. These live in the pan's members, where left_gain_ belongs to Input B
 * and right_gain_ to Input A.
 */
#include "modules/signal/math/ug_cross_fade.h"

#include <algorithm>

#include "engine/connector.h"
#include "engine/uplug.h"

std::unique_ptr<ug_base> ug_cross_fade::create_instance() const {
    return std::make_unique<ug_cross_fade>();
}

void ug_cross_fade::describe_plugs(std::vector<InterfaceObject>& pins) {
    // The order of the entries follows the plug constants, from 0 for Input A to 4 for Fade Law,
    // so a pin moved here needs its constant changed too.
    pins.emplace_back(nullptr, "Input A", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "", &input_);
    pins.emplace_back(nullptr, "Input B", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "",
                      &input_b_);
    pins.emplace_back(nullptr, "Mix", DR_IN, DT_AUDIO, "0", "5,-5,5,-5", IO_AUDIO_INPUT_MARK,
                      "Varies the mix from +5V - Input A, to -5V - Input B", &pan_);
    pins.emplace_back(nullptr, "Signal Out", DR_OUT, DT_AUDIO, "5", "", 0u, "", &left_);
    pins.emplace_back(&fade_law_, "Fade Law", DR_PARAMETER, DT_ENUM, "1", kFadeLawList, 0u,
                      "Chooses different cross fade laws");
}

void ug_cross_fade::on_plug_state_change(sample_time time, connector* wire, state_type state) {
    const UPlug* plug = wire ? wire->to : nullptr;
    if (!plug) {
        return;
    }
    const bool law_changed = plug == get_plug(kFadeLawPlug);
    if (law_changed) {
        // The curve is chosen first, so that the gains formed below for the same event belong to
        // the new law.
        select_fade_curve();
    }
    // A streaming Mix is skipped, as its routines work out the gains per sample.
    if ((law_changed || plug == get_plug(kMixPlug)) && state < ST_RUN) {
        set_pan_gains(current_value(kMixPlug));
    }

    state_type out_state = ST_STOP;
    // One streaming input is enough to make the output ST_RUN.
    for (int p : {kInputAPlug, kInputBPlug, kMixPlug}) {
        if (const UPlug* input = get_plug(p)) {
            out_state = std::max(out_state, input->state());
        }
    }
    // A new law changes the output even when every input is static.
    if (law_changed) {
        out_state = std::max(out_state, ST_ONE_OFF);
    }
    if (streams(kMixPlug)) {
        if (fade_law_ == kEqualIntensity) {
            set_process_routine(&ug_cross_fade::sub_process_mix_equal_intensity);
        } else {
            set_process_routine(&ug_cross_fade::sub_process_mix_curved);
        }
        out_state = ST_RUN;
    } else if (out_state == ST_RUN) {
        set_process_routine(&ug_cross_fade::sub_process_mix_fixed_gain);
    } else {
        // No input streams: the countdown starts over, so the new value is written for a while
        // before the unit sleeps.
        reset_sleep_countdown();
        set_process_routine(&ug_cross_fade::sub_process_mix_fixed_gain_counting);
    }
    if (UPlug* out = get_plug(kSignalOutPlug)) {
        out->TransmitState(time, out_state);
    }
}

void ug_cross_fade::sub_process_mix_curved(int start_offset, int sample_count) {
    const float* a_in = input_ + start_offset;
    const float* b_in = input_b_ + start_offset;
    const float* mix = pan_ + start_offset;
    float* out = left_ + start_offset;
    const SharedCurveTable& curve = *fade_curve_;
    float gain_b = left_gain_;
    float gain_a = right_gain_;
    for (int i = 0; i < sample_count; ++i) {
        const float share_b = left_share(mix[i]);
        gain_b = curve.read(share_b);
        gain_a = curve.read(1.0f - share_b);
        out[i] = gain_a * a_in[i] + gain_b * b_in[i];
    }
    // Keeps the last sample's gains; a call with no samples puts the old ones back.
    left_gain_ = gain_b;
    right_gain_ = gain_a;
}

void ug_cross_fade::sub_process_mix_equal_intensity(int start_offset, int sample_count) {
    const float* a_in = input_ + start_offset;
    const float* b_in = input_b_ + start_offset;
    const float* mix = pan_ + start_offset;
    float* out = left_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        const float share_b = left_share(mix[i]);
        out[i] = (1.0f - share_b) * a_in[i] + share_b * b_in[i];
    }
}

void ug_cross_fade::sub_process_mix_fixed_gain(int start_offset, int sample_count) {
    const float* a_in = input_ + start_offset;
    const float* b_in = input_b_ + start_offset;
    float* out = left_ + start_offset;
    const float gain_b = left_gain_;
    const float gain_a = right_gain_;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = b_in[i] * gain_b + a_in[i] * gain_a;
    }
}

void ug_cross_fade::sub_process_mix_fixed_gain_counting(int start_offset, int sample_count) {
    sub_process_mix_fixed_gain(start_offset, sample_count);
    count_down_static(sample_count);
}
