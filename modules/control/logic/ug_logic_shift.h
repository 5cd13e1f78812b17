// "Shift Register": on each rising "Clock" the register shifts left by one and takes the level
// of "Input" as its new bit 0; a rising "Reset" clears it first. "B0" to "B9" show bits 0 to 9
// (higher bits stay in the register unseen).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "modules/control/logic/ug_logic_complex.h"

class ug_logic_shift : public ug_logic_complex {
public:
    static constexpr int kClockPlug = 0;
    static constexpr int kInputPlug = 1;
    static constexpr int kResetPlug = 2;
    static constexpr int kBits = 10;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    void evaluate() override;
    std::string_view unit_class_name() const override { return "ug_logic_shift"; }

    uint32_t bits() const { return bits_; }

private:
    uint32_t bits_ = 0;
    uint8_t reset_level_ = 0;
    uint8_t input_level_ = 0;
    uint8_t clock_level_ = 0;
};
