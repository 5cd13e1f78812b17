/*
 * Multiplies two signals as plain sample values, which in volts is the product divided by ten: 5 V
 * by 2 V is 0.5 x 0.2 = 0.1, or 1 V. Two full-scale inputs of 1.0 therefore give 1.0 again, where
 * ug_math_mult would give 10.0.
 */
#include "modules/signal/math/ug_multiplier.h"

std::unique_ptr<ug_base> ug_multiplier::create_instance() const {
    return std::make_unique<ug_multiplier>();
}

void ug_multiplier::describe_plugs(std::vector<InterfaceObject>& pins) {
    describe_two_inputs(pins, IO_NOT_POLYPHONIC, IO_NOT_POLYPHONIC,
                        "The 2 inputs are Multiplied. Then 'normalised' eg 5V multiplied by 2 V = "
                        "1V, (5 * 2 ) / 10 ");
}

void ug_multiplier::process_both_streaming(int start_offset, int sample_count) {
    const float* a = in1_ + start_offset;
    const float* b = in2_ + start_offset;
    float* out = out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = b[i] * a[i];
    }
}

void ug_multiplier::process_input2_static(int start_offset, int sample_count) {
    // Read once, so this routine is right only while Input 2 holds one value for the whole call.
    const float k = in2_[start_offset];
    const float* a = in1_ + start_offset;
    float* out = out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = k * a[i];
    }
}

void ug_multiplier::process_input1_static(int start_offset, int sample_count) {
    const float k = in1_[start_offset];
    const float* b = in2_ + start_offset;
    float* out = out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = k * b[i];
    }
}
