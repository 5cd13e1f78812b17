// "Level Adj" and "Ring Modulator": the normalised product V1 x V2 / 10 (5 V x 2 V = 1 V), which
// in sample values is the plain product. A static 0 V on either input is silence.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "modules/signal/math/ug_math_base.h"

class ug_multiplier : public ug_math_base {
public:
    ug_multiplier() : ug_math_base(true) {}

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_multiplier"; }

    void process_both_streaming(int start_offset, int sample_count) override;
    void process_input2_static(int start_offset, int sample_count) override;
    void process_input1_static(int start_offset, int sample_count) override;
};
