// Eight lanes of single-precision floats in one AVX register (the integer operations need AVX2),
// with the operations of lanes_sse2 (lane_vector_sse2.h). Only the translation unit built for
// AVX2 includes it, and the engine runs that code only where the processor has AVX2.
#pragma once

#include <immintrin.h>

#include <cstdint>

#if !defined(__AVX2__)
#error "lane_vector_avx2.h is for the translation unit built with AVX2"
#endif

struct lanes_avx2 {
    static constexpr int kWidth = 8;
    using f = __m256;
    using i = __m256i;

    static f set1(float x) { return _mm256_set1_ps(x); }
    static f load(const float* values) { return _mm256_load_ps(values); }
    static void store(float* values, f v) { _mm256_store_ps(values, v); }
    static f add(f a, f b) { return _mm256_add_ps(a, b); }
    static f sub(f a, f b) { return _mm256_sub_ps(a, b); }
    static f mul(f a, f b) { return _mm256_mul_ps(a, b); }
    static f min(f a, f b) { return _mm256_min_ps(a, b); }
    static f greater(f a, f b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    static f bits_and(f a, f b) { return _mm256_and_ps(a, b); }
    static f clear_where(f mask, f x) { return _mm256_andnot_ps(mask, x); }
    static f zero_nan(f x) { return _mm256_and_ps(_mm256_cmp_ps(x, x, _CMP_EQ_OQ), x); }
    static f signs_differ(f a, f b) {
        return _mm256_castsi256_ps(_mm256_srai_epi32(_mm256_castps_si256(_mm256_xor_ps(a, b)), 31));
    }
    static i truncate(f x) { return _mm256_cvttps_epi32(x); }
    static f to_float(i x) { return _mm256_cvtepi32_ps(x); }
    static void store_int(int32_t* values, i x) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(values), x);
    }
    static f gather(const float* const* lanes, int index) {
        return _mm256_setr_ps(lanes[0][index], lanes[1][index], lanes[2][index], lanes[3][index],
                              lanes[4][index], lanes[5][index], lanes[6][index], lanes[7][index]);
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
        return _mm256_setr_pd(lanes[first][index], lanes[first + 1][index], lanes[first + 2][index],
                              lanes[first + 3][index]);
    }
};
