/*
 * Multiplies one input by a left and a right gain, each the product of a pan share and a volume
 * gain. A plug state change goes through on_plug_state_change, which forms the stored gains again
 * when a control that is not streaming or the fade law changed, picks one of four routines and
 * announces the output state. While pan or volume streams, the gains are worked out per sample
 * instead. The curves must be bound by open before a gain is read from them.
 */
#include "modules/signal/math/ug_pan.h"

#include <algorithm>

#include "engine/connector.h"
#include "engine/uplug.h"

std::unique_ptr<ug_base> ug_pan::create_instance() const {
    return std::make_unique<ug_pan>();
}

void ug_pan::describe_plugs(std::vector<InterfaceObject>& pins) {
    // The order of these entries must match the plug constants of the class, which is why "Volume"
    // comes after the outputs, at kVolumePlug = 4. The "Fade Law" default of 1 is kEqualPower.
    pins.emplace_back(nullptr, "Input", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC,
                      "Audio signal input", &input_);
    pins.emplace_back(nullptr, "Pan", DR_IN, DT_AUDIO, "0", "5,-5,5,-5", IO_AUDIO_INPUT_MARK,
                      "-5V = Left, +5V = Right", &pan_);
    pins.emplace_back(nullptr, "Left Out", DR_OUT, DT_AUDIO, "5", "", 0u, "", &left_);
    pins.emplace_back(nullptr, "Right Out", DR_OUT, DT_AUDIO, "5", "", 0u, "", &right_);
    pins.emplace_back(
        nullptr, "Volume", DR_IN, DT_AUDIO, "8", "", IO_AUDIO_INPUT_MARK,
        "Controls the Volume of the input signal. 10 V = original volume, 0 V = silence", &volume_);
    pins.emplace_back(&fade_law_, "Fade Law", DR_PARAMETER, DT_ENUM, "1", kFadeLawList, 0u,
                      "Chooses different cross fade laws");
}

void ug_pan::open() {
    sin_equal_power_curve_.bind(*this, kSinEqualPowerCurveName, fill_sin_equal_power_curve);
    equal_power_curve_.bind(*this, kEqualPowerCurveName, fill_equal_power_curve);
    db_curve_.bind(*this, kDbCurveName, build_db_curve);
    select_fade_curve();
    ug_base::open();
}

void ug_pan::select_fade_curve() {
    // Laws other than kEqualPower all get equal_power_curve_, so the pointer is never null, even
    // under kEqualIntensity, whose gains use the share itself and no curve.
    fade_curve_ = fade_law_ == kEqualPower ? &sin_equal_power_curve_ : &equal_power_curve_;
}

bool ug_pan::streams(int plug) const {
    const UPlug* p = get_plug(plug);
    return p && p->state() == ST_RUN;
}

float ug_pan::current_value(int plug) const {
    const UPlug* p = get_plug(plug);
    return p ? p->CurrentValue() : 0.0f;
}

bool ug_pan::plug_reached(int plug) const {
    const UPlug* p = get_plug(plug);
    return p && p->has_flag(UPF_REACHED);
}

bool ug_pan::wants_polyphony() const {
    return plug_reached(kInputPlug) && (plug_reached(kPanPlug) || plug_reached(kVolumePlug));
}

float ug_pan::left_share(float pan) {
    const float a = 0.5f - pan;
    // Negated so that a NaN leaves here too. Sample values are volts / 10: a pan of 2.5 V arrives
    // as 0.25 and leaves a = 0.25 for the left side, while -5 V gives 1.
    if (!(a > 0.0f)) {
        return 0.0f;
    }
    return a >= 1.0f ? 1.0f : a;
}

void ug_pan::set_pan_gains(float pan) {
    // Both sides use the same law at a and 1 - a, so a centred pan (a = 0.5) gives equal gains.
    // Volume is not part of the result; on_plug_state_change multiplies it in afterwards.
    const float a = left_share(pan);
    if (fade_law_ == kEqualIntensity) {
        left_gain_ = a;
        right_gain_ = 1.0f - a;
    } else {
        left_gain_ = fade_curve_->read(a);
        right_gain_ = fade_curve_->read(1.0f - a);
    }
}

float ug_pan::volume_to_gain(float volume) const {
    // A NaN volume reads the table at 0 V rather than making every sample NaN.
    if (!(volume > 1.0f)) {
        return db_curve_.read(volume);
    }
    return decibel_law_gain(volume);
}

void ug_pan::on_plug_state_change(sample_time time, connector* wire, state_type state) {
    const UPlug* plug = wire ? wire->to : nullptr;
    if (!plug) {
        return;
    }
    const bool law_changed = plug == get_plug(kFadeLawPlug);
    if (law_changed) {
        select_fade_curve();
    }
    // The stored gains hold pan and volume multiplied together, so a change of either forms both
    // again from the two current values. A control that starts streaming is skipped, because the
    // per-sample routines work out their own gains.
    if ((law_changed || plug == get_plug(kVolumePlug) || plug == get_plug(kPanPlug)) &&
        state < ST_RUN) {
        set_pan_gains(current_value(kPanPlug));
        const float gain = volume_to_gain(current_value(kVolumePlug));
        left_gain_ *= gain;
        right_gain_ *= gain;
    }

    if (streams(kPanPlug) || streams(kVolumePlug)) {
        if (fade_law_ == kEqualIntensity) {
            set_process_routine(&ug_pan::sub_process_equal_intensity);
        } else {
            set_process_routine(&ug_pan::sub_process_curved);
        }
    } else if (streams(kInputPlug)) {
        set_process_routine(&ug_pan::sub_process_fixed_gain);
    } else {
        reset_sleep_countdown();
        set_process_routine(&ug_pan::sub_process_fixed_gain_counting);
    }

    state_type out_state = ST_STOP;
    for (int p : {kInputPlug, kPanPlug, kVolumePlug}) {
        if (const UPlug* input = get_plug(p)) {
            out_state = std::max(out_state, input->state());
        }
    }
    // A new law changes the output even when every input is static.
    if (law_changed) {
        out_state = std::max(out_state, ST_ONE_OFF);
    }
    // A constant 0 stays 0 under a moving pan or volume. With "Pan" streaming, out_state drops
    // here from ST_RUN to ST_ONE_OFF, and the last branch below then replaces the per-sample
    // routine with the counting one.
    if (!streams(kInputPlug) && current_value(kInputPlug) == 0.0f) {
        out_state = ST_ONE_OFF;
    }
    if (!streams(kVolumePlug) && current_value(kVolumePlug) == 0.0f) {
        // Silence, exactly: the block written before sleeping must hold one value.
        left_gain_ = 0.0f;
        right_gain_ = 0.0f;
        out_state = ST_ONE_OFF;
        reset_sleep_countdown();
        set_process_routine(&ug_pan::sub_process_fixed_gain_counting);
    } else if (out_state < ST_RUN) {
        reset_sleep_countdown();
        set_process_routine(&ug_pan::sub_process_fixed_gain_counting);
    }
    // Both outputs announce the same state, even when the pan leaves one of them at gain 0.
    for (int p : {kLeftOutPlug, kRightOutPlug}) {
        if (UPlug* out = get_plug(p)) {
            out->TransmitState(time, out_state);
        }
    }
}

void ug_pan::sub_process_curved(int start_offset, int sample_count) {
    const float* in = input_ + start_offset;
    const float* pan = pan_ + start_offset;
    const float* volume = volume_ + start_offset;
    float* left = left_ + start_offset;
    float* right = right_ + start_offset;
    const SharedCurveTable& curve = *fade_curve_;
    float left_gain = left_gain_;
    float right_gain = right_gain_;
    for (int i = 0; i < sample_count; ++i) {
        const float gain = volume_to_gain(volume[i]);
        const float a = left_share(pan[i]);
        left_gain = curve.read(a) * gain;
        right_gain = curve.read(1.0f - a) * gain;
        left[i] = left_gain * in[i];
        right[i] = right_gain * in[i];
    }
    // Written back so that left_gain() and right_gain() report the gains of the last sample
    // processed.
    left_gain_ = left_gain;
    right_gain_ = right_gain;
}

void ug_pan::sub_process_equal_intensity(int start_offset, int sample_count) {
    const float* in = input_ + start_offset;
    const float* pan = pan_ + start_offset;
    const float* volume = volume_ + start_offset;
    float* left = left_ + start_offset;
    float* right = right_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        const float gain = volume_to_gain(volume[i]);
        const float a = left_share(pan[i]);
        left[i] = (a * in[i]) * gain;
        right[i] = ((1.0f - a) * in[i]) * gain;
    }
}

void ug_pan::sub_process_fixed_gain(int start_offset, int sample_count) {
    const float* in = input_ + start_offset;
    float* left = left_ + start_offset;
    float* right = right_ + start_offset;
    // Local copies, because a write through a float pointer could, for all the compiler knows,
    // change the float members, which would force a reload for each sample.
    const float left_gain = left_gain_;
    const float right_gain = right_gain_;
    for (int i = 0; i < sample_count; ++i) {
        left[i] = left_gain * in[i];
        right[i] = right_gain * in[i];
    }
}

void ug_pan::sub_process_fixed_gain_counting(int start_offset, int sample_count) {
    // The samples are written before the countdown advances, so the outputs already hold the final
    // value when the unit goes to sleep.
    sub_process_fixed_gain(start_offset, sample_count);
    count_down_static(sample_count);
}
