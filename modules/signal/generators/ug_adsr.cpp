/*
 * Turns seven pins into a three-segment plan for the segment engine. The constructor sets what
 * stays fixed: the attack and release targets, the segment that holds and the last one. open then
 * fills the rate and level arrays and hands over to the base, whose open plans the first segment
 * from them, so the arrays must be complete by then.
 */
#include "modules/signal/generators/ug_adsr.h"

namespace {

constexpr float kFullLevel = 1.0f;  // 10 V
constexpr int kSegments = 3;

}  // namespace

ug_adsr::ug_adsr() {
    fixed_levels_[kAttackSegment] = kFullLevel;
    fixed_levels_[kReleaseSegment] = 0.0f;
    sustain_segment_ = kDecaySegment;
    end_segment_ = kReleaseSegment;
    segment_count_ = kSegments;
}

std::unique_ptr<ug_base> ug_adsr::create_instance() const {
    return std::make_unique<ug_adsr>();
}

void ug_adsr::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Gate", DR_IN, DT_AUDIO, "1", "", IO_AUDIO_INPUT_MARK,
                      kGateDescription);
    pins.emplace_back(nullptr, "Attack", DR_IN, DT_AUDIO, "0", "", IO_AUDIO_INPUT_MARK,
                      "Controls the rate of the attack, 0 V is quickest, 10 V slowest");
    pins.emplace_back(nullptr, "Decay", DR_IN, DT_AUDIO, "5", "", IO_AUDIO_INPUT_MARK,
                      "The Decay rate");
    pins.emplace_back(nullptr, "Sustain", DR_IN, DT_AUDIO, "7", "", IO_AUDIO_INPUT_MARK,
                      "The 'hold' level, while the gate is high (key is down)");
    pins.emplace_back(nullptr, "Release", DR_IN, DT_AUDIO, "4", "", IO_AUDIO_INPUT_MARK,
                      "The Release rate");
    pins.emplace_back(nullptr, "Overall Level", DR_IN, DT_AUDIO, "10", "", IO_AUDIO_INPUT_MARK,
                      kOverallLevelDescription);
    pins.emplace_back(nullptr, "Signal Out", DR_OUT, DT_AUDIO, "0", "", 0u, "");
}

void ug_adsr::open() {
    rate_plugs_.fill(nullptr);
    level_plugs_.fill(nullptr);
    rate_plugs_[kAttackSegment] = get_plug(kAttackPlug);
    rate_plugs_[kDecaySegment] = get_plug(kDecayPlug);
    // Only the decay has a level input. The attack and release entries stay null, so planning
    // falls back to their fixed levels, 1.0 and 0.0.
    level_plugs_[kDecaySegment] = get_plug(kSustainPlug);
    rate_plugs_[kReleaseSegment] = get_plug(kReleasePlug);
    ug_envelope_base::open();
}
