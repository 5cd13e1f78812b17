// "Sound Out": twelve sound-card output channels. A plug-in has no sound card: the inputs are
// consumed by nobody, and like every output module the unit ends the polyphony walks.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "modules/signal/wave_file/ug_soundcard_out_base.h"

class ug_soundcard_out : public ug_soundcard_out_base {
public:
    static constexpr std::string_view kTypeName = "Sound Out";
    static constexpr int kModuleId = 115;
    static constexpr int kChannelCount = 12;

    ug_soundcard_out();

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    void open() override;
    std::string_view unit_class_name() const override { return "ug_soundcard_out"; }
};
