// "Decade Counter": the step counter with ten fixed outputs "B0" to "B9".
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "modules/control/logic/ug_logic_counter.h"

class ug_logic_decade : public ug_logic_counter {
public:
    static constexpr int kSteps = 10;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_logic_decade"; }
};
