// Eight lanes of single-precision floats in one AVX register (the integer operations need AVX2),
// with the operations of lanes_sse2 (lane_vector_sse2.h). Only the translation unit built for
// AVX2 includes it, and the engine runs that code only where the processor has AVX2.
#pragma once

#include <immintrin.h>

#include <cstdint>

#if !defined(__AVX2__)
#error "lane_vector_avx2.h is for the translation unit built with AVX2"
#endif

// Stateless wrappers that give AVX and AVX2 instructions the names lanes_sse2 uses. Arithmetic,
// comparisons and masks work on each lane alone; a comparison yields all ones or all zeros per
// lane, which bits_and, select and clear_where take as a mask. Float shuffles here stay inside a
// 128-bit half, so the functions that rearrange data pair lane l with lane l + 4 in one register,
// shuffle both halves alike, and so keep lanes in order. load, store, store_int, dload and dstore
// need 32-byte aligned addresses; gather4 and scatter4 take any.
struct lanes_avx2 {
    // 4 x 4 transposes within each 128-bit half, as _MM_TRANSPOSE4_PS does in one register.
    static void transpose(__m256 r[4]) {
        // With rows a, b, c, d, each half of t0 is a0 b0 a1 b1 and of t1 c0 d0 c1 d1, so the first
        // shuffle gives a0 b0 c0 d0. All four temporaries are formed before r is overwritten in
        // place.
        const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]);
        const __m256 t1 = _mm256_unpacklo_ps(r[2], r[3]);
        const __m256 t2 = _mm256_unpackhi_ps(r[0], r[1]);
        const __m256 t3 = _mm256_unpackhi_ps(r[2], r[3]);
        r[0] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
        r[1] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
        r[2] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
        r[3] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
    }

    static constexpr int kWidth = 8;
    using f = __m256;
    using i = __m256i;

    static f set1(float x) { return _mm256_set1_ps(x); }
    static f load(const float* values) { return _mm256_load_ps(values); }
    static void store(float* values, f v) { _mm256_store_ps(values, v); }
    static f add(f a, f b) { return _mm256_add_ps(a, b); }
    static f sub(f a, f b) { return _mm256_sub_ps(a, b); }
    static f mul(f a, f b) { return _mm256_mul_ps(a, b); }
    // When either operand is NaN the result is b, so the order of the arguments matters.
    static f min(f a, f b) { return _mm256_min_ps(a, b); }
    static f greater(f a, f b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    static f bits_and(f a, f b) { return _mm256_and_ps(a, b); }
    // The unordered form: a NaN in a or b sets the lane, while greater leaves it clear. It is
    // therefore not the same as a >= b.
    static f not_less(f a, f b) { return _mm256_cmp_ps(a, b, _CMP_NLT_UQ); }
    // The blend takes its second operand where the mask is set, hence b before a. It looks only at
    // the top bit of each mask lane.
    static f select(f mask, f a, f b) { return _mm256_blendv_ps(b, a, mask); }
    static f clear_where(f mask, f x) { return _mm256_andnot_ps(mask, x); }
    static f zero_nan(f x) { return _mm256_and_ps(_mm256_cmp_ps(x, x, _CMP_EQ_OQ), x); }
    static f signs_differ(f a, f b) {
        // The xor leaves the sign bit set where the signs differ, and the arithmetic shift by 31
        // copies it over the whole lane. -0 counts as negative.
        return _mm256_castsi256_ps(_mm256_srai_epi32(_mm256_castps_si256(_mm256_xor_ps(a, b)), 31));
    }
    // A NaN or a value outside the int32_t range gives INT32_MIN.
    static i truncate(f x) { return _mm256_cvttps_epi32(x); }
    static f to_float(i x) { return _mm256_cvtepi32_ps(x); }
    static void store_int(int32_t* values, i x) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(values), x);
    }
    template <class Value>
    [[gnu::always_inline]] static f build(Value&& value) {
        return _mm256_setr_ps(value(0), value(1), value(2), value(3), value(4), value(5), value(6),
                              value(7));
    }
    // Of each lane l: a = table[index[l]], b = table[index[l] + 1].
    [[gnu::always_inline]] static void read_pairs(const float* table, const int32_t* index, f& a,
                                                  f& b) {
        // Yields table[index[l]], its successor, then the same two for lane l + 1. Each index must
        // leave one more entry after it in the table.
        auto pairs = [&](int l) __attribute__((always_inline)) {
            return _mm_loadh_pi(
                _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(table + index[l])),
                reinterpret_cast<const __m64*>(table + index[l + 1]));
        };
        // Lanes 0, 1 go with 4, 5 and lanes 2, 3 with 6, 7, so that the shuffles below, which work
        // per half, give lanes 0 to 7 in order.
        const f q01 = _mm256_insertf128_ps(_mm256_castps128_ps256(pairs(0)), pairs(4), 1);
        const f q23 = _mm256_insertf128_ps(_mm256_castps128_ps256(pairs(2)), pairs(6), 1);
        a = _mm256_shuffle_ps(q01, q23, _MM_SHUFFLE(2, 0, 2, 0));
        b = _mm256_shuffle_ps(q01, q23, _MM_SHUFFLE(3, 1, 3, 1));
    }
    static f gather(const float* const* lanes, int index) {
        return _mm256_setr_ps(lanes[0][index], lanes[1][index], lanes[2][index], lanes[3][index],
                              lanes[4][index], lanes[5][index], lanes[6][index], lanes[7][index]);
    }

    // Four samples of each lane's buffer from index on: rows[j] holds sample index + j (lanes 0-3
    // in the low half, 4-7 in the high half, transposed within each half).
    static void gather4(const float* const* lanes, int index, f rows[4]) {
        f r[4];
        for (int l = 0; l < 4; ++l) {
            r[l] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(lanes[l] + index)),
                                        _mm_loadu_ps(lanes[l + 4] + index), 1);
        }
        transpose(r);
        for (int j = 0; j < 4; ++j) {
            rows[j] = r[j];
        }
    }
    static void scatter4(float* const* lanes, int index, int count, const f rows[4]) {
        f r[4] = {rows[0], rows[1], rows[2], rows[3]};
        transpose(r);
        // The low halves hold lanes 0 to 3. Buffers from count on are not touched, so their
        // pointers are not read.
        for (int l = 0; l < count && l < 4; ++l) {
            _mm_storeu_ps(lanes[l] + index, _mm256_castps256_ps128(r[l]));
        }
        // Lane 5, for example, is the high half of r[1]. The loop does nothing for a count of 4 or
        // less; count must not exceed 8.
        for (int l = 4; l < count; ++l) {
            _mm_storeu_ps(lanes[l] + index, _mm256_extractf128_ps(r[l - 4], 1));
        }
    }
    static constexpr int kDoubleWidth = 4;
    using d = __m256d;
    static d dset1(double x) { return _mm256_set1_pd(x); }
    static d dload(const double* values) { return _mm256_load_pd(values); }
    static void dstore(double* values, d v) { _mm256_store_pd(values, v); }
    static d dadd(d a, d b) { return _mm256_add_pd(a, b); }
    static d dsub(d a, d b) { return _mm256_sub_pd(a, b); }
    static d dmul(d a, d b) { return _mm256_mul_pd(a, b); }
    static d dgather(const float* const* lanes, int index, int first) {
        // Eight float lanes take two calls, with first = 0 and first = 4.
        return _mm256_setr_pd(lanes[first][index], lanes[first + 1][index], lanes[first + 2][index],
                              lanes[first + 3][index]);
    }
};
