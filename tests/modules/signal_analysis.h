// Measurements on rendered samples: frequency from zero crossings, the level of a tone at an
// exact frequency, and a windowed magnitude spectrum.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

namespace module_test {

inline double cents_between(double measured_hz, double expected_hz) {
    return 1200.0 * std::log2(measured_hz / expected_hz);
}

// From the first to the last upward zero crossing in [from, to), each placed between its two
// samples by linear interpolation: (crossings - 1) cycles over that time.
inline double frequency_by_zero_crossings(const std::vector<float>& x, size_t from, size_t to,
                                          double sample_rate_hz) {
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        const double a = x[i - 1];
        const double b = x[i];
        if (a < 0.0 && b >= 0.0) {
            const double t = static_cast<double>(i - 1) + a / (a - b);
            if (first < 0.0) {
                first = t;
            }
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) {
        return 0.0;
    }
    return (crossings - 1) / (last - first) * sample_rate_hz;
}

// Amplitude of the sinusoid at exactly `hz` in [from, from + count), Hann-windowed (a sine of
// amplitude A reads A when its neighbours are several bins away).
inline double tone_amplitude(const std::vector<float>& x, size_t from, size_t count, double hz,
                             double sample_rate_hz) {
    std::complex<double> sum = 0.0;
    double window_sum = 0.0;
    const double w = 2.0 * std::numbers::pi * hz / sample_rate_hz;
    for (size_t n = 0; n < count; ++n) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) /
                                                   static_cast<double>(count));
        sum += window * x[from + n] * std::polar(1.0, -w * static_cast<double>(n));
        window_sum += window;
    }
    return 2.0 * std::abs(sum) / window_sum;
}

// |X[k]| for k = 0 .. count/2 of [from, from + count) (count a power of two), with a 4-term
// Blackman-Harris window (side lobes below -92 dB), scaled so that a sine of amplitude A whose
// frequency falls on a bin reads A there.
inline std::vector<double> magnitude_spectrum(const std::vector<float>& x, size_t from,
                                              size_t count) {
    std::vector<std::complex<double>> data(count);
    double window_sum = 0.0;
    for (size_t n = 0; n < count; ++n) {
        const double phase =
            2.0 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(count);
        const double window = 0.35875 - 0.48829 * std::cos(phase) +
                              0.14128 * std::cos(2.0 * phase) - 0.01168 * std::cos(3.0 * phase);
        data[n] = window * x[from + n];
        window_sum += window;
    }
    // Iterative radix-2 transform.
    for (size_t i = 1, j = 0; i < count; ++i) {
        size_t bit = count >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(data[i], data[j]);
        }
    }
    for (size_t length = 2; length <= count; length <<= 1) {
        const std::complex<double> step =
            std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(length));
        for (size_t start = 0; start < count; start += length) {
            std::complex<double> twiddle = 1.0;
            for (size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> a = data[start + k];
                const std::complex<double> b = data[start + k + length / 2] * twiddle;
                data[start + k] = a + b;
                data[start + k + length / 2] = a - b;
                twiddle *= step;
            }
        }
    }
    std::vector<double> magnitude(count / 2 + 1);
    for (size_t k = 0; k <= count / 2; ++k) {
        magnitude[k] = 2.0 * std::abs(data[k]) / window_sum;
    }
    return magnitude;
}

inline double decibels(double ratio) {
    return 20.0 * std::log10(ratio);
}

}  // namespace module_test
