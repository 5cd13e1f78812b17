// The unit of the "VST Plugin" module: hands its audio and MIDI to the VST 2 plug-in that the
// module hosts and puts the plug-in's audio and MIDI on its outputs. The module repeats the
// "Signal in" and "Signal Out" pins once per channel of the hosted plug-in, so a unit's plugs are
// "MIDI In", "Channel", "MIDI Out", the plug-in's inputs, its outputs, then the three settings.
//
// The unit describes its pins; passing blocks to the plug-in needs the hosting module that owns
// the plug-in, which this program does not have yet, so the registry does not run it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/midi_ring.h"
#include "engine/ug_base.h"

class ug_vst_plugin : public ug_base {
public:
    static constexpr int kModuleId = 40;
    static constexpr const char* kTypeName = "VST Plugin";

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_vst_plugin"; }

private:
    midi_input midi_in_;
    midi_output midi_out_;
    int16_t channel_ = 0;
    bool replacing_fix_ = false;
    bool align_fix_ = false;
    bool automation_ = false;
};
