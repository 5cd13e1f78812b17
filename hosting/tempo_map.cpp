/*
 * Turns a list of tempo changes into segments of constant tempo, each with its start in ticks and
 * seconds, and answers time questions from them. The constructor adds up the seconds once; a query
 * then finds its segment by binary search and extends it linearly. A positive ticks_per_second_
 * bypasses the segments altogether.
 */
#include "hosting/tempo_map.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {
constexpr double kMicrosPerSecond = 1e6;
constexpr double kMicrosPerMinute = 60e6;
}  // namespace

TempoMap::TempoMap() : TempoMap(480, {}) {}

TempoMap::TempoMap(int32_t ticks_per_quarter, std::vector<Change> changes)
    : ticks_per_quarter_(std::max<int32_t>(ticks_per_quarter, 1)) {
    // Stability matters: changes at one tick keep their given order, so the last one overwrites
    // the others below.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const Change& a, const Change& b) { return a.tick < b.tick; });
    // Starting at tick 0 with the default tempo keeps the list from ever being empty, which both
    // lookups rely on.
    segments_.push_back({0, 0.0, kDefaultMicrosPerQuarter});
    for (const Change& change : changes) {
        // A tempo of zero would make the quarter and bpm queries divide by zero, and a negative
        // one would make time run backwards.
        if (change.micros_per_quarter <= 0 || change.tick < 0)
            continue;
        Segment& last = segments_.back();
        if (change.tick == last.tick) {
            last.micros_per_quarter = change.micros_per_quarter;
            continue;
        }
        // With 480 ticks per quarter and a change at tick 960 to 250000, the new segment starts at
        // 960 * 500000 / 1e6 / 480 = 1.0 s; tick 1440 is then at 1.25 s.
        const double seconds = last.seconds + static_cast<double>(change.tick - last.tick) *
                                                  last.micros_per_quarter / kMicrosPerSecond /
                                                  ticks_per_quarter_;
        segments_.push_back({change.tick, seconds, change.micros_per_quarter});
    }
}

TempoMap TempoMap::FromTicksPerSecond(double ticks_per_second) {
    TempoMap map;
    map.ticks_per_second_ = ticks_per_second > 0 ? ticks_per_second : 1.0;
    return map;
}

const TempoMap::Segment& TempoMap::SegmentAtTick(int64_t tick) const {
    // The search finds the first segment starting after the tick, so the one before it applies; a
    // tick exactly on a change already has the new tempo.
    auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                               [](int64_t t, const Segment& s) { return t < s.tick; });
    return it == segments_.begin() ? segments_.front() : *(it - 1);
}

const TempoMap::Segment& TempoMap::SegmentAtSeconds(double seconds) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), seconds,
                               [](double s, const Segment& seg) { return s < seg.seconds; });
    return it == segments_.begin() ? segments_.front() : *(it - 1);
}

double TempoMap::SecondsAtTick(int64_t tick) const {
    if (ticks_per_second_ > 0)
        return static_cast<double>(tick) / ticks_per_second_;
    const Segment& s = SegmentAtTick(tick);
    return s.seconds + static_cast<double>(tick - s.tick) * s.micros_per_quarter /
                           kMicrosPerSecond / ticks_per_quarter_;
}

double TempoMap::QuartersAtSeconds(double seconds) const {
    if (ticks_per_second_ > 0)
        return seconds * kMicrosPerSecond / kDefaultMicrosPerQuarter;
    const Segment& s = SegmentAtSeconds(seconds);
    return static_cast<double>(s.tick) / ticks_per_quarter_ +
           (seconds - s.seconds) * kMicrosPerSecond / s.micros_per_quarter;
}

double TempoMap::BpmAtSeconds(double seconds) const {
    if (ticks_per_second_ > 0)
        return kMicrosPerMinute / kDefaultMicrosPerQuarter;
    return kMicrosPerMinute / SegmentAtSeconds(seconds).micros_per_quarter;
}

int64_t seconds_to_frames(double seconds, double rate_hz) {
    return static_cast<int64_t>(std::llround(seconds * rate_hz));
}

}  // namespace vl
