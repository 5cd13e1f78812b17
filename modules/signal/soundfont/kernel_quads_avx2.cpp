// The four-at-a-time kernel with AVX2: one output sample in each lane of each half, the first tap
// set in the low half and the second in the high half, so the two sets' sums run as one. The even
// and the odd taps are multiplied apart (the samples split by shifts, the sets paired to match)
// and meet again in the sum, tap after tap. Built with -mavx2 (and only this file), run only
// where the processor has AVX2.
#if defined(__x86_64__)

#include <immintrin.h>

#include "modules/signal/soundfont/kernel_quads_impl.h"

namespace soundfont_quads {
namespace {

class quad_avx2 {
public:
    explicit quad_avx2(const kernel_span& span)
        : data_(span.data), paired_(span.paired), weights_(span.increment) {}

    // A phase's paired tap sets.
    const float* taps(int phase) const { return paired_ + kPairedTaps * phase; }

    // The sums at positions[k] + offset with the tap sets sets[k], k = 0 ... 3.
    [[gnu::always_inline]] void sum(const int64_t* positions, int64_t offset,
                                    const float* const* sets, float* sums) const {
        __m256 even[kQuad];  // taps 0, 2, 4, 6 of both sets
        __m256 odd[kQuad];   // taps 1, 3, 5, 7
        _Pragma("GCC unroll 4") for (int k = 0; k < kQuad; ++k) {
            // The padding around the data makes the taps from 3 before to 4 after safe here.
            const __m256i samples = _mm256_broadcastsi128_si256(_mm_loadu_si128(
                reinterpret_cast<const __m128i*>(data_ + positions[k] + offset - 3)));
            const __m256 even_samples =
                _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(samples, 16), 16));
            const __m256 odd_samples = _mm256_cvtepi32_ps(_mm256_srai_epi32(samples, 16));
            even[k] = _mm256_mul_ps(even_samples, _mm256_load_ps(sets[k]));
            odd[k] = _mm256_mul_ps(odd_samples, _mm256_load_ps(sets[k] + 2 * kQuad));
        }
        transpose(even);
        transpose(odd);
        // From 0, tap 0 to tap 7, as the scalar kernel adds.
        __m256 sum = _mm256_setzero_ps();
        _Pragma("GCC unroll 4") for (int k = 0; k < kQuad; ++k) {
            sum = _mm256_add_ps(_mm256_add_ps(sum, even[k]), odd[k]);
        }
        _mm256_store_ps(sums, sum);
    }

    // The four values from a group's sums; fraction: the fraction before its first step.
    [[gnu::always_inline]] void blend(const float* sums, uint32_t fraction, float* out) const {
        const __m256d a = _mm256_cvtps_pd(_mm_load_ps(sums));
        const __m256d b = _mm256_cvtps_pd(_mm_load_ps(sums + kQuad));
        const __m256d w = _mm256_cvtepi32_pd(weights_.after(fraction));
        // (a * (one - w) + b * w) * scale
        const __m256d blended = _mm256_mul_pd(
            _mm256_add_pd(_mm256_mul_pd(a, _mm256_sub_pd(_mm256_set1_pd(kWeightOne), w)),
                          _mm256_mul_pd(b, w)),
            _mm256_set1_pd(kKernelScale));
        _mm_storeu_ps(out, _mm256_cvtpd_ps(blended));
    }

private:
    // In each half, rows (one output's products of four taps) into columns (one tap's products
    // of four outputs).
    static void transpose(__m256* rows) {
        const __m256 t0 = _mm256_unpacklo_ps(rows[0], rows[1]);
        const __m256 t1 = _mm256_unpacklo_ps(rows[2], rows[3]);
        const __m256 t2 = _mm256_unpackhi_ps(rows[0], rows[1]);
        const __m256 t3 = _mm256_unpackhi_ps(rows[2], rows[3]);
        rows[0] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
        rows[1] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
        rows[2] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
        rows[3] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
    }

    const int16_t* data_;
    const float* paired_;
    quad_weights weights_;
};

}  // namespace

int render_avx2(kernel_span& span, int count) {
    return render_groups<quad_avx2>(span, count);
}

}  // namespace soundfont_quads

#endif
