// "Binary Counter": counts rising "Clock" edges while "Reset" is low; a rising "Reset" clears the
// count. "B0" to "B7" show the count's low eight bits, so the display wraps from 255 to 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "modules/control/logic/ug_logic_complex.h"

class ug_logic_Bin_Count : public ug_logic_complex {
public:
    static constexpr int kClockPlug = 0;
    static constexpr int kResetPlug = 1;
    static constexpr int kBits = 8;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    void evaluate() override;
    std::string_view unit_class_name() const override { return "ug_logic_Bin_Count"; }

    uint32_t count() const { return count_; }

private:
    uint8_t clock_level_ = 0;
    uint8_t reset_level_ = 0;
    // Unsigned, so that counting past the top wraps instead of overflowing.
    uint32_t count_ = 0;
};
