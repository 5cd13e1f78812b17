/*
 * Subtracts Input 2 from Input 1 sample by sample. No volt scale is needed, because a difference
 * keeps its unit: 0.8 - 0.3 = 0.5 is 8 V - 3 V = 5 V.
 */
#include "modules/signal/math/ug_math_sub.h"

std::unique_ptr<ug_base> ug_math_sub::create_instance() const {
    return std::make_unique<ug_math_sub>();
}

void ug_math_sub::describe_plugs(std::vector<InterfaceObject>& pins) {
    describe_two_inputs(pins, IO_AUDIO_INPUT_MARK, IO_AUDIO_INPUT_MARK,
                        "Input 2 is Subtracted from Input 1");
}

void ug_math_sub::process_both_streaming(int start_offset, int sample_count) {
    const float* a = in1_ + start_offset;
    const float* b = in2_ + start_offset;
    float* out = out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = a[i] - b[i];
    }
}

void ug_math_sub::process_input2_static(int start_offset, int sample_count) {
    const float k = in2_[start_offset];
    const float* a = in1_ + start_offset;
    float* out = out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = a[i] - k;
    }
}

void ug_math_sub::process_input1_static(int start_offset, int sample_count) {
    const float k = in1_[start_offset];
    const float* b = in2_ + start_offset;
    float* out = out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        // The static value stays on the left: the operands cannot be swapped as in a product
        // without turning the sign.
        out[i] = k - b[i];
    }
}
