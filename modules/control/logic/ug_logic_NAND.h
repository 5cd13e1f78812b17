// "NAND Gate": true while at least one input is low (false with no inputs).
#pragma once

#include <memory>
#include <string_view>

#include "modules/control/logic/ug_logic_gate.h"

class ug_logic_NAND : public ug_logic_gate {
public:
    std::unique_ptr<ug_base> create_instance() const override;
    uint8_t gate_function() const override;
    std::string_view unit_class_name() const override { return "ug_logic_NAND"; }
};
