// "Delay2": the delay line of "Delay" with a modulation range of 0 V (one sample) to 10 V (the
// whole line) instead of -5 V to +5 V.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "modules/signal/delays/ug_delay.h"

class ug_delay2 : public ug_delay {
public:
    ug_delay2();
    ~ug_delay2() override;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_delay2"; }
};
