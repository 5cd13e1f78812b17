// "Multiply": V1 x V2 in volts (8 V x 8 V = 64 V); a static 0 V on either input is silence.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "modules/signal/math/ug_math_base.h"

class ug_math_mult : public ug_math_base {
public:
    ug_math_mult() : ug_math_base(true) {}

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_math_mult"; }

    void process_both_streaming(int start_offset, int sample_count) override;
    void process_input2_static(int start_offset, int sample_count) override;
    void process_input1_static(int start_offset, int sample_count) override;
};
