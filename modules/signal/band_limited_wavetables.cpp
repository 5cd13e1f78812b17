/*
 * Builds the oscillators' wave shapes as sums of harmonics, several tables to a set, each with the
 * phase increments up to which its top harmonic stays below half the sample rate.
 * build_band_limited_wavetables walks up the list from harmonics_of, fills one table per step and
 * links it with the one before, so that the richest table ends up at the front and the bare
 * fundamental at the back. oscillator_wave_sets does all this once, on its first call, and then
 * hands out the shared result.
 */
#include "modules/signal/band_limited_wavetables.h"

#include <cmath>

namespace {

constexpr long double kSqrtTwo = 1.41421356237309504880L;
// Two semitones below half the sample rate: the highest harmonic of a table stays below it.
const double kTwoSemitonesDown = std::exp2(-1.0 / 6.0);
// The richer table takes over only a further semitone down (hysteresis against flutter).
const double kOneSemitoneDown = std::exp2(-1.0 / 12.0);
constexpr double kHalfCycle = 2147483648.0;  // 2^31: the increment of half the sample rate

struct Harmonic {
    int number;
    long double amplitude;
};

std::vector<Harmonic> harmonics_of(WaveKind kind) {
    std::vector<Harmonic> list;
    switch (kind) {
        case WaveKind::sine:
        case WaveKind::cosine:
            list.push_back({1, 1.0L});
            break;
        case WaveKind::saw:
            for (int n = 1; n <= 256; ++n) {
                list.push_back({n, -1.0L / n});
            }
            break;
        case WaveKind::triangle: {
            long double sign = 1.0L;
            for (int n = 1; n <= 255; n += 2) {
                // The alternating signs make all terms add up at a quarter cycle, where the sum
                // tends to pi squared / 8, about 1.234; times 0.405 that is a peak of 0.4997.
                list.push_back({n, sign / (static_cast<long double>(n) * n)});
                sign = -sign;
            }
            break;
        }
    }
    // Half the kind's level: a 5 V peak.
    const long double half_level = kind == WaveKind::saw        ? 0.32L
                                   : kind == WaveKind::triangle ? 0.405L
                                                                : 0.5L;
    for (Harmonic& h : list) {
        h.amplitude *= half_level;
    }
    return list;
}

// Harmonic n reaches half the sample rate at an increment of 2^31 / n. For harmonic 1 the result
// is about 0.89 x 2^31, which still fits the signed fields of the table.
uint32_t limit_of(int top_harmonic, double factor, double second_factor = 1.0) {
    return static_cast<uint32_t>(kHalfCycle / top_harmonic * factor * second_factor);
}

void fill_table(Uwavetable& table, const std::vector<Harmonic>& list, int top, WaveKind kind,
                bool smoothing) {
    const int count = top + 1;
    std::vector<long double> amplitude(static_cast<size_t>(count));
    for (int h = 0; h < count; ++h) {
        const Harmonic& harmonic = list[static_cast<size_t>(h)];
        long double a = harmonic.amplitude;
        if (smoothing) {
            const long double pi = 3.14159265358979323846L;
            // Fades the upper harmonics with a raised cosine: harmonic 1 keeps the factor 1.0, so
            // a sine is unchanged, while harmonic 256 of a 256-harmonic saw drops to about 0.08.
            a *= 0.54L + 0.46L * std::cos(pi * (harmonic.number - 1) / count);
        }
        amplitude[static_cast<size_t>(h)] = a;
    }
    // The cycle's angle step uses 2 pi rounded to single precision, as the tables always have.
    const long double step = static_cast<long double>(6.28318530717958647692f) / kWavetablePoints;
    table.SetSize(kWavetableSize);
    for (int32_t w = 0; w < kWavetableSize; ++w) {
        const long double x = w * step;
        long double sum = 0.0L;
        // Adds the weakest harmonics first, so that they are not rounded away against a large
        // running sum.
        for (int h = count - 1; h >= 0; --h) {
            const long double angle = list[static_cast<size_t>(h)].number * x;
            sum += amplitude[static_cast<size_t>(h)] *
                   (kind == WaveKind::cosine ? std::cos(angle) : std::sin(angle));
        }
        table.SetValue(w, static_cast<float>(sum));
    }
    table.set_filled(true);
}

}  // namespace

// The signed fields hold unsigned increments. The cast restores those from 2^31 up: the silence
// table's 0xFFFFFFFF is stored as -1.
uint32_t upper_bound_of(const Uwavetable& table) {
    return static_cast<uint32_t>(table.upper_bound);
}

uint32_t lower_bound_of(const Uwavetable& table) {
    return static_cast<uint32_t>(table.lower_bound);
}

uint32_t next_richer_limit_of(const Uwavetable& table) {
    return static_cast<uint32_t>(table.next_richer_limit);
}

void set_bounds(Uwavetable& table, uint32_t lower, uint32_t upper, uint32_t next_richer_limit) {
    table.lower_bound = static_cast<int32_t>(lower);
    table.upper_bound = static_cast<int32_t>(upper);
    table.next_richer_limit = static_cast<int32_t>(next_richer_limit);
}

void build_band_limited_wavetables(WaveSet& set, WaveKind kind, bool smoothing) {
    const std::vector<Harmonic> list = harmonics_of(kind);
    const int count = static_cast<int>(list.size());
    set.clear();
    int m = 0;
    while (m < count) {
        // The next table starts at the first harmonic at least half an octave above this
        // table's top one.
        int next = m + 1;
        if (m < count - 1) {
            const long double limit = kSqrtTwo * list[static_cast<size_t>(m)].number;
            // If no harmonic lies that far up, the last table takes the whole list: the saw's tops
            // run 1, 2, 3, 5, 8, 12, 17 and on to 210, then 256.
            next = count - 1;
            for (int j = m + 1; j < count; ++j) {
                if (list[static_cast<size_t>(j)].number >= limit) {
                    next = j;
                    break;
                }
            }
        }
        const int top_harmonic = list[static_cast<size_t>(m)].number;
        auto table = std::make_unique<Uwavetable>();
        const uint32_t upper = limit_of(top_harmonic, kTwoSemitonesDown);
        set_bounds(*table, 0, upper, 0);
        // The table of the previous pass learns here where the richer one takes over. With tops 1
        // and 2 the richer table goes up to about 957 million and the poorer down to about 903
        // million, so the two overlap by a semitone.
        if (!set.empty()) {
            Uwavetable& poorer = *set.front();
            poorer.next_richer_limit = static_cast<int32_t>(upper);
            poorer.lower_bound =
                static_cast<int32_t>(limit_of(top_harmonic, kTwoSemitonesDown, kOneSemitoneDown));
        }
        fill_table(*table, list, m, kind, smoothing);
        set.insert(set.begin(), std::move(table));
        m = next;
    }
    if (!set.empty()) {
        set.front()->lower_bound = 0;
        set.front()->next_richer_limit = 0;
    }
}

namespace {

void build_oscillator_wave_sets(OscillatorWaveSets& sets) {
    build_band_limited_wavetables(sets.sine, WaveKind::sine, true);
    build_band_limited_wavetables(sets.smoothed_saw, WaveKind::saw, true);
    build_band_limited_wavetables(sets.plain_saw, WaveKind::saw, false);
    build_band_limited_wavetables(sets.triangle, WaveKind::triangle, false);
    sets.silence.SetSize(kWavetableSize);
    sets.silence.set_filled(true);
    // The poorest table of each set has top harmonic 1, and limit_of depends on that number alone,
    // so one silence table can follow on all four sets.
    const uint32_t sine_limit = upper_bound_of(*sets.sine.front());
    set_bounds(sets.silence, sine_limit, 0xFFFFFFFFu, sine_limit);
}

}  // namespace

const OscillatorWaveSets& oscillator_wave_sets() {
    // Lives as long as the library: a host that unloads the plug-in gets the memory back (every
    // instance, and so every unit that points into the sets, is closed before that).
    struct BuiltSets {
        BuiltSets() { build_oscillator_wave_sets(sets); }
        OscillatorWaveSets sets;
    };
    static const BuiltSets built;
    return built.sets;
}
