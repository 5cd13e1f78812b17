/*
 * Tracks the magnitude of a signal with one stored level that moves towards each input sample by a
 * fraction set by the attack or the decay coefficient. Both process routines pass their samples
 * through follow and differ only in where the coefficients come from. They share level_, so
 * switching between them when a rate starts or stops streaming causes no jump.
 */
#include "modules/signal/math/ug_peak_det.h"

#include <cmath>

#include "engine/connector.h"
#include "engine/uplug.h"

namespace {

constexpr float kShortestRate = 0.001f;
// Added and taken away again in wide precision so that a decaying level reaches 0 instead of
// lingering as a denormal number.
constexpr long double kDenormalBias = 1e-18L;

}  // namespace

std::unique_ptr<ug_base> ug_peak_det::create_instance() const {
    return std::make_unique<ug_peak_det>();
}

void ug_peak_det::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Signal in", DR_IN, DT_AUDIO, "0", "", IO_AUDIO_INPUT_MARK,
                      "Input signal", &in_);
    pins.emplace_back(nullptr, "Attack", DR_IN, DT_AUDIO, "8", "", IO_AUDIO_INPUT_MARK,
                      "Rate at which current_level rises to track input level", &attack_);
    pins.emplace_back(nullptr, "Decay", DR_IN, DT_AUDIO, "7", "", IO_AUDIO_INPUT_MARK,
                      "Rate at which current_level falls to track input level", &decay_);
    pins.emplace_back(nullptr, "Signal Out", DR_OUT, DT_AUDIO, "0", "", 0u, "current_level Signal",
                      &out_);
}

float ug_peak_det::coefficient(float rate, double sample_rate_hz) {
    // A rate of 8 V is 0.8 here: at 48000 Hz the exponent is -100 / 38400, or -1/384, so the gap
    // to the input shrinks by a factor of about 0.9974 per sample, a time constant of 384 samples
    // or 8 ms. The lower limit keeps the divisor above zero.
    const double x = rate > kShortestRate ? rate : kShortestRate;
    return static_cast<float>(std::exp(-100.0 / (sample_rate_hz * x)));
}

float ug_peak_det::follow(float level, float in, float attack, float decay) {
    const float a = std::fabs(in);
    // Tested before the comparison below, since a NaN would fail it, take the decay path and be
    // stored as the level.
    if (!std::isfinite(a)) {
        return level;
    }
    const float c = a > level ? attack : decay;
    // The coefficient is the part of the gap that remains. From level 0.2 with input -0.6 and
    // attack 0.9, the result is 0.6 + (0.2 - 0.6) x 0.9 = 0.24.
    const float next = a + (level - a) * c;
    return static_cast<float>((static_cast<long double>(next) + kDenormalBias) - kDenormalBias);
}

void ug_peak_det::open() {
    ug_base::open();
    if (const UPlug* attack = get_plug(kAttackPlug)) {
        attack_coefficient_ = coefficient(attack->CurrentValue(), sample_rate());
    }
    if (const UPlug* decay = get_plug(kDecayPlug)) {
        decay_coefficient_ = coefficient(decay->CurrentValue(), sample_rate());
    }
    set_process_routine(&ug_peak_det::sub_process_fixed);
    if (UPlug* out = get_plug(kOutputPlug)) {
        // The output state is announced just this once; later state changes only select
        // coefficients and the routine.
        out->TransmitState(clock(), ST_RUN);
    }
}

void ug_peak_det::on_plug_state_change(sample_time, connector* wire, state_type) {
    const UPlug* attack = get_plug(kAttackPlug);
    const UPlug* decay = get_plug(kDecayPlug);
    if (!attack || !decay) {
        return;
    }
    const UPlug* changed = wire ? wire->to : nullptr;
    if (changed == attack) {
        attack_coefficient_ = coefficient(attack->CurrentValue(), sample_rate());
    } else if (changed == decay) {
        decay_coefficient_ = coefficient(decay->CurrentValue(), sample_rate());
    }
    // One streaming rate is enough for the modulated routine, which then reads both rates from
    // their buffers and ignores the stored coefficients.
    if (attack->state() == ST_RUN || decay->state() == ST_RUN) {
        set_process_routine(&ug_peak_det::sub_process_modulated);
    } else {
        set_process_routine(&ug_peak_det::sub_process_fixed);
    }
}

void ug_peak_det::sub_process_modulated(int start_offset, int sample_count) {
    const double rate = sample_rate();
    float level = level_;
    for (int i = start_offset; i < start_offset + sample_count; ++i) {
        level = follow(level, in_[i], coefficient(attack_[i], rate), coefficient(decay_[i], rate));
        out_[i] = level;
    }
    level_ = level;
}

void ug_peak_det::sub_process_fixed(int start_offset, int sample_count) {
    const float attack = attack_coefficient_;
    const float decay = decay_coefficient_;
    float level = level_;
    for (int i = start_offset; i < start_offset + sample_count; ++i) {
        level = follow(level, in_[i], attack, decay);
        out_[i] = level;
    }
    level_ = level;
}
