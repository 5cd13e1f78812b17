/*
 * Sets up an envelope of eight rate and level segments on top of ug_envelope_base. describe_plugs
 * declares the pins and open later looks up the rate and level plugs by index, so the two must
 * agree on pin order. The hold and end segments are members bound directly to the last two pins.
 */
#include "modules/signal/generators/ug_8_stage.h"

#include <array>

namespace {

// The four arrays run in parallel, indexed by segment; raising kMaxSegments without extending them
// would leave null pointers at the end.
constexpr std::array<const char*, ug_envelope_base::kMaxSegments> kRateNames = {
    "Rate 0", "Rate 1", "Rate 2", "Rate 3", "Rate 4", "Rate 5", "Rate 6", "Rate 7"};
constexpr std::array<const char*, ug_envelope_base::kMaxSegments> kLevelNames = {
    "Level 0", "Level 1", "Level 2", "Level 3", "Level 4", "Level 5", "Level 6", "Level 7"};
// Default volts per segment: up to 10 V, down to 6 V, up to 8 V (the hold), 2 V, then 0 V.
constexpr std::array<const char*, ug_envelope_base::kMaxSegments> kRateDefaults = {
    "2", "5", "6", "3", "6", "6", "6", "6"};
constexpr std::array<const char*, ug_envelope_base::kMaxSegments> kLevelDefaults = {
    "10", "6", "8", "2", "0", "0", "0", "0"};

// Must match the pin defaults "2" and "4" below: hold at segment 2 (8 V), end with segment 4 (0
// V).
constexpr int16_t kDefaultSustainSegment = 2;
constexpr int16_t kDefaultEndSegment = 4;

}  // namespace

ug_8_stage::ug_8_stage() {
    sustain_segment_ = kDefaultSustainSegment;
    end_segment_ = kDefaultEndSegment;
}

std::unique_ptr<ug_base> ug_8_stage::create_instance() const {
    return std::make_unique<ug_8_stage>();
}

void ug_8_stage::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Gate", DR_IN, DT_AUDIO, "1", "", IO_AUDIO_INPUT_MARK,
                      kGateDescription);
    // With Gate as pin 0, segment i has its rate at 1 + 2i and its level at 2 + 2i, so segment 7
    // uses 15 and 16.
    for (size_t i = 0; i < kRateNames.size(); ++i) {
        pins.emplace_back(nullptr, kRateNames[i], DR_IN, DT_AUDIO, kRateDefaults[i], "",
                          IO_AUDIO_INPUT_MARK, "Segment rate ( 0 - fastest, 10 - slowest )");
        pins.emplace_back(nullptr, kLevelNames[i], DR_IN, DT_AUDIO, kLevelDefaults[i], "",
                          IO_AUDIO_INPUT_MARK, "End level    (0 - 10V)");
    }
    pins.emplace_back(nullptr, "Overall Level", DR_IN, DT_AUDIO, "10", "", IO_AUDIO_INPUT_MARK,
                      kOverallLevelDescription);
    pins.emplace_back(nullptr, "Signal Out", DR_OUT, DT_AUDIO, "0", "", 0u, "");
    pins.emplace_back(&sustain_segment_, "Sus Seg", DR_IN, DT_ENUM, "2", kSustainSegmentList, 0u,
                      "Which segment to 'hold' at until key is released");
    pins.emplace_back(&end_segment_, "End Seg", DR_IN, DT_ENUM, "4", kEndSegmentList, 0u,
                      "Which segment to stop at, subsequent segments are ignored.");
}

void ug_8_stage::open() {
    for (int i = 0; i < kMaxSegments; ++i) {
        rate_plugs_[static_cast<size_t>(i)] = get_plug(rate_plug_index(i));
        level_plugs_[static_cast<size_t>(i)] = get_plug(level_plug_index(i));
    }
    // The count stays at the maximum whatever "End Seg" says; it is set before the base open runs.
    segment_count_ = kMaxSegments;
    ug_envelope_base::open();
}
