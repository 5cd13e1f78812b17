// "Sound In": twelve sound-card input channels. A plug-in has no sound card, so the outputs
// stay silent; a project that holds the module loads, builds and runs all the same.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "modules/signal/wave_file/ug_soundcard_in_base.h"

class ug_soundcard_in : public ug_soundcard_in_base {
public:
    static constexpr std::string_view kTypeName = "Sound In";
    static constexpr int kModuleId = 116;
    static constexpr int kChannelCount = 12;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    void open() override;
    void on_device_input() override {}
    std::string_view unit_class_name() const override { return "ug_soundcard_in"; }

private:
    float* channels_[kChannelCount] = {};
};
