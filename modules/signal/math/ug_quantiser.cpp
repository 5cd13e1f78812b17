/*
 * Rounds a signal to the nearest multiple of a step, with in1_ as the signal and in2_ as the step.
 * The three process routines cover both inputs streaming, a static step and a static signal; a
 * static input is read once, at start_offset. No state is kept between calls.
 */
#include "modules/signal/math/ug_quantiser.h"

#include <cmath>

std::unique_ptr<ug_base> ug_quantiser::create_instance() const {
    return std::make_unique<ug_quantiser>();
}

void ug_quantiser::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Signal In", DR_IN, DT_AUDIO, "0", "", IO_AUDIO_INPUT_MARK, "",
                      &in1_);
    pins.emplace_back(nullptr, "Step Size", DR_IN, DT_AUDIO, "1", "", IO_AUDIO_INPUT_MARK,
                      "Quantisation step size in Volts", &in2_);
    pins.emplace_back(nullptr, "Signal Out", DR_OUT, DT_AUDIO, "", "", 0u, "", &out_);
}

float ug_quantiser::limit_step(float step) {
    // Written so that a NaN step fails the test and takes the smallest step too.
    return step > kSmallestStep ? step : kSmallestStep;
}

float ug_quantiser::quantise(float value, float step) {
    const double s = limit_step(step);
    // Adding half a step before the floor rounds to nearest, for negative values as well. With
    // step 0.5, 0.25 gives floor(0.5 / 0.5) = 1 and so 0.5, while -0.25 gives floor(0 / 0.5) = 0.
    return static_cast<float>(s * std::floor((s * 0.5 + value) / s));
}

void ug_quantiser::process_both_streaming(int start_offset, int sample_count) {
    const float* x = in1_ + start_offset;
    const float* s = in2_ + start_offset;
    float* out = out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = quantise(x[i], s[i]);
    }
}

void ug_quantiser::process_input2_static(int start_offset, int sample_count) {
    const float step = limit_step(in2_[start_offset]);
    const float half = step * 0.5f;
    // The limit on the step keeps this finite, at most about 1e9. The product below is rounded to
    // single precision before the floor, so an input very near a midpoint can land on the
    // neighbouring step from the one quantise picks.
    const float reciprocal = 1.0f / step;
    const float* x = in1_ + start_offset;
    float* out = out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        const float steps = (half + x[i]) * reciprocal;
        out[i] = static_cast<float>(step * std::floor(static_cast<double>(steps)));
    }
}

void ug_quantiser::process_input1_static(int start_offset, int sample_count) {
    const float k = in1_[start_offset];
    const float* s = in2_ + start_offset;
    float* out = out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = quantise(k, s[i]);
    }
}
