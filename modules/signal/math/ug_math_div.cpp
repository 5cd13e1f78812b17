/*
 * Divides one signal by another and scales by 0.1 to stay in volts: 8 V by 8 V is 0.8 / 0.8 x 0.1
 * = 0.1, or 1 V. The base picks one of three routines by which input streams, and uses the one for
 * a static Input 2 when both rest.
 */
#include "modules/signal/math/ug_math_div.h"

namespace {

// 1.0 stands for 10 V: a quotient of volts is one tenth of the quotient of samples.
constexpr double kVoltScale = 0.1;

}  // namespace

std::unique_ptr<ug_base> ug_math_div::create_instance() const {
    return std::make_unique<ug_math_div>();
}

void ug_math_div::describe_plugs(std::vector<InterfaceObject>& pins) {
    describe_two_inputs(pins, IO_NOT_POLYPHONIC, IO_AUDIO_INPUT_MARK,
                        "Input 1 is Divided by Input 2");
}

void ug_math_div::process_both_streaming(int start_offset, int sample_count) {
    const float* a = in1_ + start_offset;
    const float* b = in2_ + start_offset;
    float* out = out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = static_cast<float>(a[i] / b[i] * kVoltScale);
    }
}

void ug_math_div::process_input2_static(int start_offset, int sample_count) {
    // Replaces a division per sample by a multiplication: a divisor of 0.8 gives 0.125. Rounding
    // the factor first can make the last bit differ from the streaming routine.
    const float factor = static_cast<float>(kVoltScale / in2_[start_offset]);
    const float* a = in1_ + start_offset;
    float* out = out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = factor * a[i];
    }
}

void ug_math_div::process_input1_static(int start_offset, int sample_count) {
    const float dividend = static_cast<float>(in1_[start_offset] * kVoltScale);
    const float* b = in2_ + start_offset;
    float* out = out_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = dividend / b[i];
    }
}
