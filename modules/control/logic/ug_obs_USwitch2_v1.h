// The retired "Switch2" (four inputs to one output), kept for old projects only.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "modules/control/logic/ug_obsolete.h"

class ug_obs_USwitch2_v1 : public ug_obsolete {
public:
    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_obs_USwitch2_v1"; }
};
