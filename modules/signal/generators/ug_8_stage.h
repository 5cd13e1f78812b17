// "8 Stage Env": eight segments, each with its own rate and end-level input, and two choices
// that pick the segment that holds while the gate is high and the last segment.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "modules/signal/generators/ug_envelope.h"

class ug_8_stage : public ug_envelope {
public:
    static constexpr std::string_view kTypeName = "8 Stage Env";
    static constexpr int kModuleId = 50;

    // Pins, in order: "Gate", then one rate and one level per segment, then the rest.
    static constexpr int kGatePlug = 0;
    static constexpr int rate_plug_index(int segment) { return 2 * segment + 1; }
    static constexpr int level_plug_index(int segment) { return 2 * segment + 2; }
    static constexpr int kOverallLevelPlug = 17;
    static constexpr int kSignalOutPlug = 18;
    static constexpr int kSustainSegmentPlug = 19;
    static constexpr int kEndSegmentPlug = 20;

    // "Sus Seg" value that is never below the end segment: no hold.
    static constexpr int16_t kNoSustain = 10;
    static constexpr const char* kSustainSegmentList = "None=10,0=0,1,2,3,4,5,6,7";
    static constexpr const char* kEndSegmentList = "range 0,7";

    // Until the choices deliver their values the fields hold the pins' defaults.
    ug_8_stage();

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Maps the pins onto the segments, then the engine's open.
    void open() override;
    std::string_view unit_class_name() const override { return "ug_8_stage"; }
};
