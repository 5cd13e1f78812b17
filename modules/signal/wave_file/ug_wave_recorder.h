// "Wave Recorder": "Audio Out" without the "Mode" pin, always recording to its file.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "modules/signal/wave_file/ug_wave_out.h"

class ug_wave_recorder : public ug_wave_out {
public:
    static constexpr std::string_view kTypeName = "Wave Recorder";
    static constexpr int kModuleId = 123;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_wave_recorder"; }
};
