/*
 * Routes each group of voices to the SSE2 or the AVX2 build of its loop, by the engine's lane
 * width and the group's size. Every x86-64 entry first fills the record's unused lanes, because
 * the loops load whole vectors whatever the number of voices. Filter state goes in and comes back
 * through the same record, so the caller has to copy it out after the call. The two span scans
 * stand apart from this and touch no record.
 */
#include "modules/signal/lanes/lane_kernels.h"

#include "modules/signal/lanes/lane_kernels_entries.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace lane_kernels {

namespace {

// Eight wide only when the master runs eight and the group needs more than four lanes: a
// smaller group runs four wide at half the padding.
bool eight_wide(int width, int lanes) {
    // With width 8, five lanes run eight wide and three are padding; four lanes run four wide with
    // none. Width 4 keeps every group off the AVX2 build.
    return width >= voice_lanes::kAvx2Lanes && lanes > voice_lanes::kSse2Lanes;
}

// Lane 0 is the source, so the group needs at least one lane. Pointers and values are copied
// alike, up to kMaxLanes even when the loop then runs four wide.
template <class Lanes>
void pad(Lanes& l, auto&&... fields) {
    for (int lane = l.lanes; lane < kMaxLanes; ++lane) {
        ((fields[lane] = fields[0]), ...);
    }
}

}  // namespace

namespace {

template <bool Below>
bool any_beyond(const float* samples, int count, float limit) {
    int i = 0;
#if defined(__x86_64__)
    const __m128 bound = _mm_set1_ps(limit);
    __m128 found = _mm_setzero_ps();
    for (; i + 4 <= count; i += 4) {
        const __m128 x = _mm_loadu_ps(samples + i);
        // Hits are gathered here and tested once after the loop, which spares a branch per vector.
        // The ordered comparisons give false for NaN, as the scalar tail does.
        found = _mm_or_ps(found, Below ? _mm_cmplt_ps(x, bound) : _mm_cmpgt_ps(x, bound));
    }
    if (_mm_movemask_ps(found) != 0) {
        return true;
    }
#endif
    // With 10 samples the vectors cover 0 to 7 and this loop covers 8 and 9.
    for (; i < count; ++i) {
        if (Below ? samples[i] < limit : samples[i] > limit) {
            return true;
        }
    }
    return false;
}

}  // namespace

// A sample equal to the limit does not count, and an empty span gives false.
bool any_below(const float* samples, int count, float limit) {
    return any_beyond<true>(samples, count, limit);
}

bool any_above(const float* samples, int count, float limit) {
    return any_beyond<false>(samples, count, limit);
}

// Each per-lane array of the record belongs in this list: one left out would give the padding
// lanes stale pointers or values to load.
void ladder_lanes::fill_padding() {
    pad(*this, signal, pitch, resonance, output, kp_table, scale_table, table_last, feedback, p, k,
        scale, w0, y1, y2, y3, y4);
}

void one_pole_lanes::fill_padding() {
    pad(*this, signal, pitch, output, table, table_last, pole, y);
}

void sv_lanes::fill_padding() {
    pad(*this, signal, pitch, output, cutoff_table, limit, c, q, low, band);
}

void vca_lanes::fill_padding() {
    pad(*this, signal, volume, output, table, table_last);
}

#if defined(__x86_64__)

void ladder_static(ladder_lanes& l, int width, int start, int count, bool bias) {
    l.fill_padding();
    if (eight_wide(width, l.lanes)) {
        lane_kernels_avx2::run_ladder_static(l, start, count, bias);
    } else {
        lane_kernels_sse2::run_ladder_static(l, start, count, bias);
    }
}

void ladder_modulated(ladder_lanes& l, int width, int start, int count, bool bias) {
    l.fill_padding();
    if (eight_wide(width, l.lanes)) {
        lane_kernels_avx2::run_ladder_modulated(l, start, count, bias);
    } else {
        lane_kernels_sse2::run_ladder_modulated(l, start, count, bias);
    }
}

void one_pole_static(one_pole_lanes& l, int width, int start, int count, bool lowpass) {
    l.fill_padding();
    if (eight_wide(width, l.lanes)) {
        lane_kernels_avx2::run_one_pole_static(l, start, count, lowpass);
    } else {
        lane_kernels_sse2::run_one_pole_static(l, start, count, lowpass);
    }
}

void one_pole_modulated(one_pole_lanes& l, int width, int start, int count, bool lowpass) {
    l.fill_padding();
    if (eight_wide(width, l.lanes)) {
        lane_kernels_avx2::run_one_pole_modulated(l, start, count, lowpass);
    } else {
        lane_kernels_sse2::run_one_pole_modulated(l, start, count, lowpass);
    }
}

void sv_static(sv_lanes& l, int width, int start, int count, bool lowpass) {
    l.fill_padding();
    if (eight_wide(width, l.lanes)) {
        lane_kernels_avx2::run_sv_static(l, start, count, lowpass);
    } else {
        lane_kernels_sse2::run_sv_static(l, start, count, lowpass);
    }
}

void sv_lowpass_modulated(sv_lanes& l, int width, int start, int count) {
    l.fill_padding();
    if (eight_wide(width, l.lanes)) {
        lane_kernels_avx2::run_sv_lowpass_modulated(l, start, count);
    } else {
        lane_kernels_sse2::run_sv_lowpass_modulated(l, start, count);
    }
}

// Each gain depends on its own sample alone, so there is no state to take back afterwards.
void vca_table(vca_lanes& l, int width, int start, int count) {
    l.fill_padding();
    if (eight_wide(width, l.lanes)) {
        lane_kernels_avx2::run_vca_table(l, start, count);
    } else {
        lane_kernels_sse2::run_vca_table(l, start, count);
    }
}

#else

// Elsewhere the engine's lane width is 1 and nothing runs side by side.
void ladder_static(ladder_lanes&, int, int, int, bool) {}
void ladder_modulated(ladder_lanes&, int, int, int, bool) {}
void one_pole_static(one_pole_lanes&, int, int, int, bool) {}
void one_pole_modulated(one_pole_lanes&, int, int, int, bool) {}
void sv_static(sv_lanes&, int, int, int, bool) {}
void sv_lowpass_modulated(sv_lanes&, int, int, int) {}
void vca_table(vca_lanes&, int, int, int) {}

#endif

}  // namespace lane_kernels
