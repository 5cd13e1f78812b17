// Four lanes of single-precision floats in one SSE2 register, with the few operations the
// side-by-side kernels use. Each operation is the lane-wise form of one scalar float operation
// (no fused multiply-add, no reassociation), so a kernel written with them gives in each lane
// the float its voice's own routine gives.
#pragma once

#include <emmintrin.h>

#include <cstdint>

struct lanes_sse2 {
    static constexpr int kWidth = 4;
    using f = __m128;
    using i = __m128i;

    static f set1(float x) { return _mm_set1_ps(x); }
    static f load(const float* values) { return _mm_load_ps(values); }
    static void store(float* values, f v) { _mm_store_ps(values, v); }
    static f add(f a, f b) { return _mm_add_ps(a, b); }
    static f sub(f a, f b) { return _mm_sub_ps(a, b); }
    static f mul(f a, f b) { return _mm_mul_ps(a, b); }
    // a < b ? a : b, as std::min(a, b) gives for numbers.
    static f min(f a, f b) { return _mm_min_ps(a, b); }
    // Lanes where a > b hold all ones.
    static f greater(f a, f b) { return _mm_cmpgt_ps(a, b); }
    static f bits_and(f a, f b) { return _mm_and_ps(a, b); }
    // Lanes where !(a < b) hold all ones.
    static f not_less(f a, f b) { return _mm_cmpnlt_ps(a, b); }
    // a where mask is set, b where it is clear.
    static f select(f mask, f a, f b) {
        return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
    }
    // x where mask is clear, 0 where it is set.
    static f clear_where(f mask, f x) { return _mm_andnot_ps(mask, x); }
    // NaN lanes become +0.
    static f zero_nan(f x) { return _mm_and_ps(_mm_cmpeq_ps(x, x), x); }
    // All ones where the sign bits of a and b differ.
    static f signs_differ(f a, f b) {
        return _mm_castsi128_ps(_mm_srai_epi32(_mm_castps_si128(_mm_xor_ps(a, b)), 31));
    }
    // Truncation toward zero, as a static_cast<int32_t> of a float in range.
    static i truncate(f x) { return _mm_cvttps_epi32(x); }
    static f to_float(i x) { return _mm_cvtepi32_ps(x); }
    static void store_int(int32_t* values, i x) {
        _mm_store_si128(reinterpret_cast<__m128i*>(values), x);
    }
    // A register of value(lane) for every lane (built in registers: a vector load of values just
    // stored one by one would wait for the stores).
    template <class Value>
    [[gnu::always_inline]] static f build(Value&& value) {
        return _mm_setr_ps(value(0), value(1), value(2), value(3));
    }
    // Of each lane l: a = table[index[l]], b = table[index[l] + 1].
    [[gnu::always_inline]] static void read_pairs(const float* table, const int32_t* index, f& a,
                                                  f& b) {
        auto pairs = [&](int l) __attribute__((always_inline)) {
            return _mm_loadh_pi(
                _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(table + index[l])),
                reinterpret_cast<const __m64*>(table + index[l + 1]));
        };
        const f p01 = pairs(0);
        const f p23 = pairs(2);
        a = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
        b = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
    }
    // One sample of each lane's buffer.
    static f gather(const float* const* lanes, int index) {
        return _mm_setr_ps(lanes[0][index], lanes[1][index], lanes[2][index], lanes[3][index]);
    }

    // Four samples of each lane's buffer from index on: rows[j] holds sample index + j.
    static void gather4(const float* const* lanes, int index, f rows[4]) {
        f r0 = _mm_loadu_ps(lanes[0] + index);
        f r1 = _mm_loadu_ps(lanes[1] + index);
        f r2 = _mm_loadu_ps(lanes[2] + index);
        f r3 = _mm_loadu_ps(lanes[3] + index);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        rows[0] = r0;
        rows[1] = r1;
        rows[2] = r2;
        rows[3] = r3;
    }
    // The other way: rows[j] to sample index + j of the first `count` lanes' buffers.
    static void scatter4(float* const* lanes, int index, int count, const f rows[4]) {
        f r0 = rows[0];
        f r1 = rows[1];
        f r2 = rows[2];
        f r3 = rows[3];
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        const f lane_rows[4] = {r0, r1, r2, r3};
        for (int l = 0; l < count; ++l) {
            _mm_storeu_ps(lanes[l] + index, lane_rows[l]);
        }
    }
    // Doubles: half as many lanes per register; the lanes from `first` on.
    static constexpr int kDoubleWidth = 2;
    using d = __m128d;
    static d dset1(double x) { return _mm_set1_pd(x); }
    static d dload(const double* values) { return _mm_load_pd(values); }
    static void dstore(double* values, d v) { _mm_store_pd(values, v); }
    static d dadd(d a, d b) { return _mm_add_pd(a, b); }
    static d dsub(d a, d b) { return _mm_sub_pd(a, b); }
    static d dmul(d a, d b) { return _mm_mul_pd(a, b); }
    static d dgather(const float* const* lanes, int index, int first) {
        return _mm_setr_pd(lanes[first][index], lanes[first + 1][index]);
    }
};
