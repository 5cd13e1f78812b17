// Converts the ticks of a Standard MIDI File to seconds and back through its tempo changes
// (or its fixed SMPTE tick rate), so that events can be placed on a sample clock.
#pragma once

#include <cstdint>
#include <vector>

namespace vl {

class TempoMap {
public:
    static constexpr int32_t kDefaultMicrosPerQuarter = 500000;  // 120 bpm

    struct Change {
        int64_t tick;
        int32_t micros_per_quarter;
    };

    // A map with 120 bpm and 480 ticks per quarter until told otherwise.
    TempoMap();
    // Musical time: ticks_per_quarter > 0; changes in any order (later ones at one tick win).
    TempoMap(int32_t ticks_per_quarter, std::vector<Change> changes);
    // Time-code division: a fixed number of ticks per second; tempo stays 120 bpm for ppq.
    static TempoMap FromTicksPerSecond(double ticks_per_second);

    double SecondsAtTick(int64_t tick) const;
    // Quarter notes elapsed at a time in seconds.
    double QuartersAtSeconds(double seconds) const;
    double BpmAtSeconds(double seconds) const;
    int32_t TicksPerQuarter() const { return ticks_per_quarter_; }
    bool IsTimeCode() const { return ticks_per_second_ > 0; }

private:
    struct Segment {
        int64_t tick;
        double seconds;  // at the segment's first tick
        int32_t micros_per_quarter;
    };
    const Segment& SegmentAtTick(int64_t tick) const;
    const Segment& SegmentAtSeconds(double seconds) const;

    int32_t ticks_per_quarter_ = 480;
    double ticks_per_second_ = 0;  // > 0 for time-code files
    std::vector<Segment> segments_;
};

// The sample of a time on a clock at rate_hz, rounded to the nearest sample.
int64_t seconds_to_frames(double seconds, double rate_hz);

}  // namespace vl
