// "Denormal Detector": 5.0 (50 V, not the 5 V logic level) for each subnormal input sample,
// else 0.0. The test reads the bits, so it holds while denormals-are-zero is set.
#pragma once

#include <memory>
#include <string_view>

#include "modules/signal/ug_generic_1_1.h"

class ug_denormal_detect : public ug_generic_1_1 {
public:
    std::unique_ptr<ug_base> create_instance() const override;
    std::string_view unit_class_name() const override { return "ug_denormal_detect"; }
    void process_block(int start_offset, int sample_count) override;
    static constexpr float kDetected = 5.0f;
};
