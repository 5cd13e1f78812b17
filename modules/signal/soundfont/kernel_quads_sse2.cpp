// The four-at-a-time kernel with SSE2: one output sample in each lane, the two tap sets one
// after the other.
#if defined(__x86_64__)

#include <emmintrin.h>

#include "modules/signal/soundfont/kernel_quads_impl.h"

namespace soundfont_quads {
namespace {

class quad_sse2 {
public:
    explicit quad_sse2(const kernel_span& span)
        : data_(span.data), kernel_(span.kernel), weights_(span.increment) {}

    // The first of a phase's two tap sets (the second follows it).
    const float* taps(int phase) const { return kernel_ + kSincTaps * phase; }

    // The sums at positions[k] + offset with the tap sets sets[k], k = 0 ... 3.
    [[gnu::always_inline]] void sum(const int64_t* positions, int64_t offset,
                                    const float* const* sets, float* sums) const {
        __m128 a_low[kQuad];
        __m128 a_high[kQuad];
        __m128 b_low[kQuad];
        __m128 b_high[kQuad];
        _Pragma("GCC unroll 4") for (int k = 0; k < kQuad; ++k) {
            // The padding around the data makes the taps from 3 before to 4 after safe here.
            const __m128i samples = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(data_ + positions[k] + offset - 3));
            const __m128 low =
                _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(samples, samples), 16));
            const __m128 high =
                _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(samples, samples), 16));
            const float* set_a = sets[k];
            a_low[k] = _mm_mul_ps(low, _mm_loadu_ps(set_a));
            a_high[k] = _mm_mul_ps(high, _mm_loadu_ps(set_a + 4));
            b_low[k] = _mm_mul_ps(low, _mm_loadu_ps(set_a + kSincTaps));
            b_high[k] = _mm_mul_ps(high, _mm_loadu_ps(set_a + kSincTaps + 4));
        }
        _mm_store_ps(sums, sum_taps(a_low, a_high));
        _mm_store_ps(sums + kQuad, sum_taps(b_low, b_high));
    }

    // The four values from a group's sums; fraction: the fraction before its first step.
    [[gnu::always_inline]] void blend(const float* sums, uint32_t fraction, float* out) const {
        const __m128 a = _mm_load_ps(sums);
        const __m128 b = _mm_load_ps(sums + kQuad);
        const __m128i weights = weights_.after(fraction);
        const __m128d w_01 = _mm_cvtepi32_pd(weights);
        const __m128d w_23 = _mm_cvtepi32_pd(_mm_shuffle_epi32(weights, _MM_SHUFFLE(3, 2, 3, 2)));
        const __m128d out_01 = blend(_mm_cvtps_pd(a), _mm_cvtps_pd(b), w_01);
        const __m128d out_23 =
            blend(_mm_cvtps_pd(_mm_movehl_ps(a, a)), _mm_cvtps_pd(_mm_movehl_ps(b, b)), w_23);
        _mm_storeu_ps(out, _mm_movelh_ps(_mm_cvtpd_ps(out_01), _mm_cvtpd_ps(out_23)));
    }

private:
    // Rows (one output's products of four taps) into columns (one tap's products of four outputs).
    static void transpose(__m128* rows) {
        const __m128 t0 = _mm_unpacklo_ps(rows[0], rows[1]);
        const __m128 t1 = _mm_unpacklo_ps(rows[2], rows[3]);
        const __m128 t2 = _mm_unpackhi_ps(rows[0], rows[1]);
        const __m128 t3 = _mm_unpackhi_ps(rows[2], rows[3]);
        rows[0] = _mm_movelh_ps(t0, t1);
        rows[1] = _mm_movehl_ps(t1, t0);
        rows[2] = _mm_movelh_ps(t2, t3);
        rows[3] = _mm_movehl_ps(t3, t2);
    }
    // From 0, tap 0 to tap 7, as the scalar kernel adds.
    static __m128 sum_taps(__m128* low, __m128* high) {
        transpose(low);
        transpose(high);
        __m128 sum = _mm_setzero_ps();
        _Pragma("GCC unroll 4") for (int k = 0; k < kQuad; ++k) {
            sum = _mm_add_ps(sum, low[k]);
        }
        _Pragma("GCC unroll 4") for (int k = 0; k < kQuad; ++k) {
            sum = _mm_add_ps(sum, high[k]);
        }
        return sum;
    }
    // (a * (one - w) + b * w) * scale
    static __m128d blend(__m128d a, __m128d b, __m128d w) {
        const __m128d one = _mm_set1_pd(kWeightOne);
        return _mm_mul_pd(_mm_add_pd(_mm_mul_pd(a, _mm_sub_pd(one, w)), _mm_mul_pd(b, w)),
                          _mm_set1_pd(kKernelScale));
    }

    const int16_t* data_;
    const float* kernel_;
    quad_weights weights_;
};

}  // namespace

int render_sse2(kernel_span& span, int count) {
    return render_groups<quad_sse2>(span, count);
}

}  // namespace soundfont_quads

#endif
