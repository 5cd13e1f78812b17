// "Denormal Cleaner": subnormal samples and zeros of either sign become +0.0; every other
// sample passes bit for bit. Works on the bits, so the flush-to-zero mode changes nothing.
#pragma once

#include <memory>
#include <string_view>

#include "modules/signal/ug_generic_1_1.h"

class ug_denormal_stop : public ug_generic_1_1 {
public:
    std::unique_ptr<ug_base> create_instance() const override;
    std::string_view unit_class_name() const override { return "ug_denormal_stop"; }
    void process_block(int start_offset, int sample_count) override;
};
