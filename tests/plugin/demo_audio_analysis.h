// Measures rendered audio for the demo tests: the level of a stretch, and the frequency of its
// strongest partial in a band, from the Hann-windowed spectrum evaluated at any frequency (a
// coarse scan, then finer scans around the best point), good to a small fraction of a cent
// over a stretch of a second.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <span>

namespace demo_test {

struct Level {
    double peak = 0.0;
    double rms = 0.0;
    size_t non_finite = 0;
};

inline Level level_of(std::span<const float> samples) {
    Level level;
    double sum = 0.0;
    for (const float s : samples) {
        if (!std::isfinite(s)) {
            ++level.non_finite;
            continue;
        }
        level.peak = std::max(level.peak, static_cast<double>(std::fabs(s)));
        sum += static_cast<double>(s) * s;
    }
    level.rms = samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
    return level;
}

// |X(f)| of the windowed stretch.
inline double magnitude_at(std::span<const float> samples, double rate_hz, double frequency_hz) {
    const size_t n = samples.size();
    if (n < 2)
        return 0.0;
    const double kTwoPi = 6.283185307179586;
    const std::complex<double> step = std::polar(1.0, -kTwoPi * frequency_hz / rate_hz);
    std::complex<double> rotor = 1.0;
    std::complex<double> sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double window =
            0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / static_cast<double>(n - 1));
        sum += window * static_cast<double>(samples[i]) * rotor;
        rotor *= step;
        if ((i & 1023) == 1023)
            rotor /= std::abs(rotor);  // keeps the recurrence on the unit circle
    }
    return std::abs(sum);
}

// The frequency in [low, high] where the spectrum peaks.
inline double strongest_frequency(std::span<const float> samples, double rate_hz, double low_hz,
                                  double high_hz) {
    double best_hz = low_hz;
    double best = -1.0;
    for (double f = low_hz; f <= high_hz; f += 1.0) {
        const double m = magnitude_at(samples, rate_hz, f);
        if (m > best) {
            best = m;
            best_hz = f;
        }
    }
    for (double step = 0.1; step >= 0.0009; step /= 10.0) {
        const double centre = best_hz;
        for (int k = -10; k <= 10; ++k) {
            const double f = centre + k * step;
            const double m = magnitude_at(samples, rate_hz, f);
            if (m > best) {
                best = m;
                best_hz = f;
            }
        }
    }
    return best_hz;
}

// The largest difference between the right channel and the left plus an echo of the left
// `lag` samples later at `gain`: 0 (to float rounding) when right = left + echo.
inline double echo_error(std::span<const float> left, std::span<const float> right, size_t lag,
                         double gain) {
    double worst = 0.0;
    for (size_t i = 0; i < left.size() && i < right.size(); ++i) {
        const double echo = i >= lag ? gain * static_cast<double>(left[i - lag]) : 0.0;
        const double error = static_cast<double>(right[i]) - static_cast<double>(left[i]) - echo;
        worst = std::max(worst, std::abs(error));
    }
    return worst;
}

inline double cents_between(double frequency_hz, double reference_hz) {
    return 1200.0 * std::log2(frequency_hz / reference_hz);
}

}  // namespace demo_test
