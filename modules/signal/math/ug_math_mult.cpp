/*
 * Multiplies two signals sample by sample and scales by ten to stay in volts: 8 V by 8 V is 0.8 x
 * 0.8 x 10 = 6.4, or 64 V. The base chooses among the three routines, which differ only in which
 * input is read once per call.
 */
#include "modules/signal/math/ug_math_mult.h"

namespace {

// 1.0 stands for 10 V, so a product of volts needs ten times the product of samples.
constexpr double kVoltScale = 10.0;

}  // namespace

std::unique_ptr<ug_base> ug_math_mult::create_instance() const {
    return std::make_unique<ug_math_mult>();
}

void ug_math_mult::describe_plugs(std::vector<InterfaceObject>& pins) {
    describe_two_inputs(pins, IO_NOT_POLYPHONIC, IO_AUDIO_INPUT_MARK,
                        "The 2 inputs are Multiplied");
}

void ug_math_mult::process_both_streaming(int start_offset, int sample_count) {
    const float* a = in1_ + start_offset;
    const float* b = in2_ + start_offset;
    float* out = out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = static_cast<float>(b[i] * a[i] * kVoltScale);
    }
}

void ug_math_mult::process_input2_static(int start_offset, int sample_count) {
    const float k = in2_[start_offset];
    const float* a = in1_ + start_offset;
    float* out = out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        // k is not scaled in advance, so each sample takes the same steps, and the same rounding,
        // as in the streaming routine.
        out[i] = static_cast<float>(k * a[i] * kVoltScale);
    }
}

void ug_math_mult::process_input1_static(int start_offset, int sample_count) {
    const float k = in1_[start_offset];
    const float* b = in2_ + start_offset;
    float* out = out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = static_cast<float>(k * b[i] * kVoltScale);
    }
}
