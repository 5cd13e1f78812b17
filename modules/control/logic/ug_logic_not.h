// "NOT Gate": 5 V out while the input is low, 0 V while it is high, with the two-threshold level
// rule. The output changes at the exact sample of the input's level change; between changes it
// copies runs of samples. It sleeps one engine block after the input stopped streaming.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "modules/signal/ug_generic_1_1.h"

class ug_logic_not : public ug_generic_1_1 {
public:
    std::unique_ptr<ug_base> create_instance() const override;
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    void process_block(int start_offset, int sample_count) override;
    std::string_view unit_class_name() const override { return "ug_logic_not"; }

    uint8_t input_level() const { return input_level_; }
    float output_value() const { return output_value_; }

private:
    // Applies the level rule to the input at the unit's clock; on a change flips the output
    // and announces it at that clock.
    void update();

    uint8_t input_level_ = 0;
    float output_value_ = 0.5f;  // input low, so output high
    state_type input_state_ = ST_STOP;
};
