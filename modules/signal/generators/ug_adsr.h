// "ADSR": attack to full level, decay to the sustain level that holds while the gate is high,
// release to 0 when it falls; every timing, gate and hard-stop rule is the segment engine's.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "modules/signal/generators/ug_envelope.h"

class ug_adsr : public ug_envelope {
public:
    static constexpr std::string_view kTypeName = "ADSR";
    static constexpr int kModuleId = 2;

    // Pins, in order.
    static constexpr int kGatePlug = 0;
    static constexpr int kAttackPlug = 1;
    static constexpr int kDecayPlug = 2;
    static constexpr int kSustainPlug = 3;
    static constexpr int kReleasePlug = 4;
    static constexpr int kOverallLevelPlug = 5;
    static constexpr int kSignalOutPlug = 6;

    // Segments.
    static constexpr int kAttackSegment = 0;
    static constexpr int kDecaySegment = 1;  // holds at "Sustain"
    static constexpr int kReleaseSegment = 2;

    // Attack heads for 10 V, release for 0 V; the decay holds; the release is the last.
    ug_adsr();

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Maps the pins onto the segments, then the engine's open.
    void open() override;
    std::string_view unit_class_name() const override { return "ug_adsr"; }
};
