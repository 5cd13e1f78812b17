/*
 * Reduces one channel's samples to peak and RMS in a single pass and turns levels into decibels
 * with a floor.
 */
#include "hosting/audio_summary.h"

#include <algorithm>
#include <cmath>

namespace vl {

ChannelLevels measure_levels(const std::vector<float>& samples) {
    ChannelLevels levels;
    double sum = 0;
    for (float s : samples) {
        if (!std::isfinite(s)) {
            levels.finite = false;
            continue;
        }
        const double v = s;
        sum += v * v;
        levels.peak = std::max(levels.peak, std::fabs(v));
    }
    // Samples skipped as not finite still count in the divisor; an empty channel keeps 0.
    if (!samples.empty())
        levels.rms = std::sqrt(sum / static_cast<double>(samples.size()));
    return levels;
}

double to_decibels(double level, double floor_db) {
    if (level <= 0)
        return floor_db;
    return std::max(floor_db, 20.0 * std::log10(level));
}

}  // namespace vl
