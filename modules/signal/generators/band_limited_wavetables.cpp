#include "modules/signal/generators/band_limited_wavetables.h"

#include <array>
#include <cmath>
#include <mutex>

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

uint32_t limit_of(int top_harmonic, double factor, double second_factor = 1.0) {
    return static_cast<uint32_t>(kHalfCycle / top_harmonic * factor * second_factor);
}

// The cycle's angle step uses 2 pi rounded to single precision, as the tables always have.
constexpr float kSinglePrecisionTwoPi = 6.28318530717958647692f;
constexpr long double kTwoPi = 6.28318530717958647692528676655900577L;

// Sine and cosine of n w step for every harmonic n and table position w, without ever taking
// the sine of a large angle: n w = q 512 + r exactly in integers, and since 512 steps are one
// single-precision 2 pi, which overshoots a true turn by a small delta, n w step = r step +
// q delta. The sine of that sum comes from the position's and the overshoot's own sines, each
// of a small angle, so the slow argument reduction never runs and the sums stay what they
// were to within a unit in the last place of a float.
class HarmonicAngles {
public:
    HarmonicAngles() {
        const long double step = static_cast<long double>(kSinglePrecisionTwoPi) / kWavetablePoints;
        for (int32_t r = 0; r < kWavetablePoints; ++r) {
            const long double x = r * step;
            position_sin_[static_cast<size_t>(r)] = std::sin(x);
            position_cos_[static_cast<size_t>(r)] = std::cos(x);
        }
        const long double delta = static_cast<long double>(kSinglePrecisionTwoPi) - kTwoPi;
        for (size_t q = 0; q < kMaxTurns; ++q) {
            turn_sin_[q] = std::sin(static_cast<long double>(q) * delta);
            turn_cos_[q] = std::cos(static_cast<long double>(q) * delta);
        }
    }

    long double sin(int32_t harmonic, int32_t position) const {
        const Reduced a = reduce(harmonic, position);
        return position_sin_[a.r] * turn_cos_[a.q] + position_cos_[a.r] * turn_sin_[a.q];
    }

    long double cos(int32_t harmonic, int32_t position) const {
        const Reduced a = reduce(harmonic, position);
        return position_cos_[a.r] * turn_cos_[a.q] - position_sin_[a.r] * turn_sin_[a.q];
    }

private:
    // Harmonic 256 at the last guard point makes the most turns.
    static constexpr size_t kMaxTurns = 256 * kWavetableSize / kWavetablePoints + 1;

    struct Reduced {
        size_t q;
        size_t r;
    };

    static Reduced reduce(int32_t harmonic, int32_t position) {
        const auto k = static_cast<uint32_t>(harmonic) * static_cast<uint32_t>(position);
        return {k / kWavetablePoints, k % kWavetablePoints};
    }

    std::array<long double, kWavetablePoints> position_sin_{};
    std::array<long double, kWavetablePoints> position_cos_{};
    std::array<long double, kMaxTurns> turn_sin_{};
    std::array<long double, kMaxTurns> turn_cos_{};
};

const HarmonicAngles& harmonic_angles() {
    static const HarmonicAngles angles;
    return angles;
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
            a *= 0.54L + 0.46L * std::cos(pi * (harmonic.number - 1) / count);
        }
        amplitude[static_cast<size_t>(h)] = a;
    }
    const HarmonicAngles& angles = harmonic_angles();
    table.SetSize(kWavetableSize);
    for (int32_t w = 0; w < kWavetableSize; ++w) {
        long double sum = 0.0L;
        for (int h = count - 1; h >= 0; --h) {
            const int32_t n = list[static_cast<size_t>(h)].number;
            sum += amplitude[static_cast<size_t>(h)] *
                   (kind == WaveKind::cosine ? angles.cos(n, w) : angles.sin(n, w));
        }
        table.SetValue(w, static_cast<float>(sum));
    }
    table.set_filled(true);
}

}  // namespace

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

struct LazyWaveSet {
    std::once_flag built;
    WaveSet set;
};

}  // namespace

const WaveSet& oscillator_wave_set(OscillatorWaveSet which) {
    // Live as long as the library: freed when a host unloads it (units only read them while
    // they run, never while they are torn down).
    static LazyWaveSet sets[4];
    LazyWaveSet& lazy = sets[static_cast<size_t>(which)];
    // Built once, by the first caller; the others wait for it.
    std::call_once(lazy.built, [&lazy, which] {
        switch (which) {
            case OscillatorWaveSet::sine:
                build_band_limited_wavetables(lazy.set, WaveKind::sine, true);
                break;
            case OscillatorWaveSet::smoothed_saw:
                build_band_limited_wavetables(lazy.set, WaveKind::saw, true);
                break;
            case OscillatorWaveSet::plain_saw:
                build_band_limited_wavetables(lazy.set, WaveKind::saw, false);
                break;
            case OscillatorWaveSet::triangle:
                build_band_limited_wavetables(lazy.set, WaveKind::triangle, false);
                break;
        }
    });
    return lazy.set;
}

const Uwavetable& oscillator_silence() {
    static Uwavetable silence;
    static std::once_flag built;
    std::call_once(built, [] {
        silence.SetSize(kWavetableSize);
        silence.set_filled(true);
        const uint32_t sine_limit =
            upper_bound_of(*oscillator_wave_set(OscillatorWaveSet::sine).front());
        set_bounds(silence, sine_limit, 0xFFFFFFFFu, sine_limit);
    });
    return silence;
}
