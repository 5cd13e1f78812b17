// "Quantiser": rounds "Signal In" to a whole number of steps of "Step Size" (volts are kept as
// they are, the rule is scale-free). Inputs midway between two steps go to the upper step; a
// step at or below 1e-9 (zero, negative or NaN) counts as 1e-9, so nothing divides by zero.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "modules/signal/math/ug_math_base.h"

class ug_quantiser : public ug_math_base {
public:
    static constexpr float kSmallestStep = 1e-9f;

    ug_quantiser() : ug_math_base(false) {}

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_quantiser"; }

    // The step as used: at least kSmallestStep.
    static float limit_step(float step);
    // step x floor((step / 2 + value) / step), the floor taken in double precision.
    static float quantise(float value, float step);

    void process_both_streaming(int start_offset, int sample_count) override;
    // A fixed step: its half and its reciprocal once per call, in single precision.
    void process_input2_static(int start_offset, int sample_count) override;
    void process_input1_static(int start_offset, int sample_count) override;
};
