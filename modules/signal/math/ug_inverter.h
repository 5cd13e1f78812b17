// "Inverter" (also behind "Phaser", "Tester" and the four unit converters): out = -in.
#pragma once

#include <memory>
#include <string_view>

#include "modules/signal/ug_generic_1_1.h"

class ug_inverter : public ug_generic_1_1 {
public:
    std::unique_ptr<ug_base> create_instance() const override;
    std::string_view unit_class_name() const override { return "ug_inverter"; }
    void process_block(int start_offset, int sample_count) override;
};
