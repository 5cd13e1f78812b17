// "Peak Meter": the LED unit with its meter switch set, so that it tracks the peak of
// "Signal in" and shows it in decibels (5 V = 90) or linearly, as its "Response" chooses.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "modules/control/panel/ug_led.h"

class ug_peak_meter : public ug_led {
public:
    ug_peak_meter();

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_peak_meter"; }
};
