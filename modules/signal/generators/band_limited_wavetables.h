// Band-limited single-cycle wave tables for the oscillators, in sets from rich to poor: each
// table of a set holds as many harmonics as fit below half the sample rate over a range of
// phase increments, and carries the increments at which an oscillator switches to the next
// table (the increment is the 32-bit phase step per sample, so the sets do not depend on the
// sample rate). The wavetable oscillator's sets are built once per process and never change.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/lookup_table.h"

// 512 points per cycle, plus two guard points that continue the cycle for the interpolation.
inline constexpr int32_t kWavetablePoints = 512;
inline constexpr int32_t kWavetableSize = kWavetablePoints + 2;

enum class WaveKind : int {
    sine = 0,
    cosine = 1,
    saw = 2,       // rises from -5 V to +5 V over a cycle
    triangle = 5,  // starts at 0 V rising, 5 V peak
};

// Index 0 is the table with the most harmonics; the last holds the fundamental alone.
using WaveSet = std::vector<std::unique_ptr<Uwavetable>>;

// The switching increments a table carries (in its Uwavetable words): its own upper limit, the
// lower bound below which a richer table takes over, and the upper limit of that richer table.
uint32_t upper_bound_of(const Uwavetable& table);
uint32_t lower_bound_of(const Uwavetable& table);
uint32_t next_richer_limit_of(const Uwavetable& table);
void set_bounds(Uwavetable& table, uint32_t lower, uint32_t upper, uint32_t next_richer_limit);

// Replaces the set's tables by a new set of that kind; with smoothing the upper harmonics of each
// table are rolled off (less Gibbs ringing, a duller sound).
void build_band_limited_wavetables(WaveSet& set, WaveKind kind, bool smoothing);

// The process-wide sets of the wavetable oscillator.
enum class OscillatorWaveSet : int {
    sine = 0,          // one table
    smoothed_saw = 1,  // 15 tables
    plain_saw = 2,     // 15 tables
    triangle = 3,      // 14 tables
};

// A set is built on its first call (thread-safe; the others wait for it), then only read: no
// engine of any plug-in instance ever sees it change. Callers take it while their unit opens,
// off the audio thread, so that a set a project never plays is never built.
const WaveSet& oscillator_wave_set(OscillatorWaveSet which);

// Zeros; played above the limit of the fundamental-only tables.
const Uwavetable& oscillator_silence();
