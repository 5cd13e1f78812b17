// "Subtract": V1 - V2. A static 0 V is an ordinary operand here (no zero short-circuit).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "modules/signal/math/ug_math_base.h"

class ug_math_sub : public ug_math_base {
public:
    ug_math_sub() : ug_math_base(false) {}

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_math_sub"; }

    void process_both_streaming(int start_offset, int sample_count) override;
    void process_input2_static(int start_offset, int sample_count) override;
    void process_input1_static(int start_offset, int sample_count) override;
};
