// "Ceil": the smallest whole volt not below the input (2.5 V -> 3 V, -2.5 V -> -2 V).
#pragma once

#include <memory>
#include <string_view>

#include "modules/signal/ug_generic_1_1.h"

class ug_math_ceil : public ug_generic_1_1 {
public:
    std::unique_ptr<ug_base> create_instance() const override;
    std::string_view unit_class_name() const override { return "ug_math_ceil"; }
    void process_block(int start_offset, int sample_count) override;
};
