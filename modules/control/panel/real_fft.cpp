#include "modules/control/panel/real_fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace {

// In-place complex FFT of m points stored as (re, im) pairs, e^(-i) kernel.
void complex_fft(float* data, int m) {
    // Bit-reversal reordering of the pairs.
    for (int i = 1, j = 0; i < m; ++i) {
        int bit = m >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(data[2 * i], data[2 * j]);
            std::swap(data[2 * i + 1], data[2 * j + 1]);
        }
    }
    for (int length = 2; length <= m; length <<= 1) {
        const double angle = -2.0 * std::numbers::pi / length;
        const double step_re = std::cos(angle);
        const double step_im = std::sin(angle);
        const int half = length / 2;
        double w_re = 1.0;
        double w_im = 0.0;
        for (int k = 0; k < half; ++k) {
            const float wr = static_cast<float>(w_re);
            const float wi = static_cast<float>(w_im);
            for (int start = 0; start < m; start += length) {
                float* a = data + 2 * (start + k);
                float* b = data + 2 * (start + k + half);
                const float t_re = wr * b[0] - wi * b[1];
                const float t_im = wr * b[1] + wi * b[0];
                b[0] = a[0] - t_re;
                b[1] = a[1] - t_im;
                a[0] += t_re;
                a[1] += t_im;
            }
            const double next_re = w_re * step_re - w_im * step_im;
            w_im = w_re * step_im + w_im * step_re;
            w_re = next_re;
        }
    }
}

}  // namespace

void real_fft_forward(float* data, int n) {
    const int m = n / 2;
    complex_fft(data, m);
    // Split: with Z the transform of z[j] = x[2j] + i x[2j+1],
    // E[k] = (Z[k] + conj Z[m-k]) / 2, O[k] = (Z[k] - conj Z[m-k]) / 2i, X[k] = E[k] + W^k O[k]
    // and X[m-k] = conj(E[k] - W^k O[k]), W = e^(-2 pi i / n).
    const float z0_re = data[0];
    const float z0_im = data[1];
    data[0] = z0_re + z0_im;
    data[1] = z0_re - z0_im;
    for (int k = 1; k <= m / 2; ++k) {
        const int mk = m - k;
        const float a_re = data[2 * k];
        const float a_im = data[2 * k + 1];
        const float b_re = data[2 * mk];
        const float b_im = data[2 * mk + 1];
        const float e_re = 0.5f * (a_re + b_re);
        const float e_im = 0.5f * (a_im - b_im);
        // (Z[k] - conj Z[m-k]) / 2i
        const float o_re = 0.5f * (a_im + b_im);
        const float o_im = -0.5f * (a_re - b_re);
        const double angle = -2.0 * std::numbers::pi * k / n;
        const float w_re = static_cast<float>(std::cos(angle));
        const float w_im = static_cast<float>(std::sin(angle));
        const float t_re = w_re * o_re - w_im * o_im;
        const float t_im = w_re * o_im + w_im * o_re;
        data[2 * k] = e_re + t_re;
        data[2 * k + 1] = e_im + t_im;
        if (mk != k) {
            data[2 * mk] = e_re - t_re;
            data[2 * mk + 1] = -(e_im - t_im);
        }
    }
}
