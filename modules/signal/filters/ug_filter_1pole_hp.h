// "1 Pole HP": the one-pole filter's input minus its lowpass output.
#pragma once

#include <memory>
#include <string_view>

#include "modules/signal/filters/ug_filter_1pole.h"

class ug_filter_1pole_hp : public ug_filter_1pole {
public:
    static constexpr std::string_view kTypeName = "1 Pole HP";
    static constexpr int kModuleId = 101;

    ug_filter_1pole_hp();

    std::unique_ptr<ug_base> create_instance() const override;
    std::string_view unit_class_name() const override { return "ug_filter_1pole_hp"; }
};
