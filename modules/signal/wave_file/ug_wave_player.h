// "Wave Player": "Audio In" without the "Mode" pin, always playing its file.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "modules/signal/wave_file/ug_wave_in.h"

class ug_wave_player : public ug_wave_in {
public:
    static constexpr std::string_view kTypeName = "Wave Player";
    static constexpr int kModuleId = 122;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_wave_player"; }

protected:
    bool always_file_mode() const override { return true; }
};
