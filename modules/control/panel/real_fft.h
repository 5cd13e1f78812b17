// Forward, unnormalised, in-place FFT of real samples, as the spectrum analyser lays it out: a
// radix-2 complex FFT of n/2 points over the interleaved pairs, bit-reversal first, then the split
// step that turns it into the spectrum of the n real samples. Afterwards data[0] holds the DC term,
// data[1] the (real) Nyquist term and data[2k], data[2k+1] the real and imaginary parts of bin k,
// 1 <= k < n/2. X[k] = sum over j of x[j] e^(-2 pi i j k / n).
#pragma once

// n is a power of two, at least 4. Works in single precision with twiddles from double
// precision recurrences.
void real_fft_forward(float* data, int n);
