// The retired "Button" panel control, kept for old projects only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "modules/control/logic/ug_obsolete.h"

class ug_obs_UPushButton : public ug_obsolete {
public:
    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_obs_UPushButton"; }

private:
    // Value targets for the plugs of the same meaning, handed out by describe_plugs. No code of
    // this class reads them, so a new value changes nothing.
    int16_t controller_id_ = 0;
    bool ignore_program_change_ = false;
    int16_t nrpn_ = 0;
    bool toggle_ = false;
};
