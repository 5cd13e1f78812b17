// Level figures of rendered audio, per channel: peak and RMS, linear and in dB full scale.
#pragma once

#include <cstddef>
#include <vector>

namespace vl {

struct ChannelLevels {
    double peak = 0;  // largest magnitude
    double rms = 0;
    bool finite = true;  // no NaN or infinity anywhere
};

ChannelLevels measure_levels(const std::vector<float>& samples);
// 20 log10(level); -inf for silence is given as the floor.
double to_decibels(double level, double floor_db = -200.0);

}  // namespace vl
