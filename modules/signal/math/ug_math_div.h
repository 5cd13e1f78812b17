// "Divide": V1 / V2 in volts (8 V / 8 V = 1 V). Division by 0 V is not guarded: it gives the
// IEEE infinities (or NaN for 0 / 0), which travel downstream like any value.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "modules/signal/math/ug_math_base.h"

class ug_math_div : public ug_math_base {
public:
    ug_math_div() : ug_math_base(false) {}

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_math_div"; }

    void process_both_streaming(int start_offset, int sample_count) override;
    // One single-precision factor 0.1 / k per call.
    void process_input2_static(int start_offset, int sample_count) override;
    // One single-precision dividend k x 0.1 per call.
    void process_input1_static(int start_offset, int sample_count) override;
};
