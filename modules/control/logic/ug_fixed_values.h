// "Fixed Values": any number of outputs, each holding the voltage set on its document plug.
// The engine writes each value into its output when the engine is built or the value changes;
// the unit itself only sleeps.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class ug_fixed_values : public ug_base {
public:
    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    void open() override;
    std::string_view unit_class_name() const override { return "ug_fixed_values"; }
};
