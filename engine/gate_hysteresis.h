// Two-threshold logic detector of gate and trigger inputs: a high state falls below 1.667 V,
// a low state rises above 3.333 V, and in between the level is kept.
#pragma once

#include <cstdint>

inline constexpr float kGateLowThreshold = 1.0f / 6.0f;   // 1.667 V in sample units
inline constexpr float kGateHighThreshold = 1.0f / 3.0f;  // 3.333 V in sample units

// value in sample units (1.0 = 10 V); state 0 low, not 0 high. Answers true when the state
// switched. A value exactly on a threshold does not switch.
bool gate_hysteresis(float value, uint8_t& state);
