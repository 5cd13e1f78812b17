// The side-by-side loops four lanes wide, with SSE2 (every x86-64 processor has it).
#if defined(__x86_64__)

#define LANE_KERNELS_NAMESPACE lane_kernels_sse2

#include "modules/signal/lanes/lane_kernels_entries.h"
#include "modules/signal/lanes/lane_kernels_impl.h"
#include "modules/signal/lanes/lane_vector_sse2.h"

namespace lane_kernels_sse2 {

// Turning the flag into a template argument settles the choice once per call instead of once per
// sample. With the bias, a last-stage value such as 1e-30 is lost in rounding against 1e-18 and
// becomes exactly 0.
void run_ladder_static(ladder_lanes& l, int start, int count, bool bias) {
    if (bias) {
        ladder_static<lanes_sse2, true>(l, start, count);
    } else {
        ladder_static<lanes_sse2, false>(l, start, count);
    }
}

void run_ladder_modulated(ladder_lanes& l, int start, int count, bool bias) {
    if (bias) {
        ladder_modulated<lanes_sse2, true>(l, start, count);
    } else {
        ladder_modulated<lanes_sse2, false>(l, start, count);
    }
}

// The state runs in double and narrows to float on return, so splitting a span into two calls can
// round differently.
void run_one_pole_static(one_pole_lanes& l, int start, int count, bool lowpass) {
    if (lowpass) {
        one_pole_static<lanes_sse2, true>(l, start, count);
    } else {
        one_pole_static<lanes_sse2, false>(l, start, count);
    }
}

void run_one_pole_modulated(one_pole_lanes& l, int start, int count, bool lowpass) {
    if (lowpass) {
        one_pole_modulated<lanes_sse2, true>(l, start, count);
    } else {
        one_pole_modulated<lanes_sse2, false>(l, start, count);
    }
}

void run_sv_static(sv_lanes& l, int start, int count, bool lowpass) {
    if (lowpass) {
        sv_static<lanes_sse2, true>(l, start, count);
    } else {
        sv_static<lanes_sse2, false>(l, start, count);
    }
}

// A pitch of 1 gives position 512, where the read touches entries 512 and 513 before the top entry
// is selected; the table needs both.
void run_sv_lowpass_modulated(sv_lanes& l, int start, int count) {
    sv_lowpass_modulated<lanes_sse2>(l, start, count);
}

// A volume of 0.25 gives position 128 and so the gain in entry 128; a negative volume gives entry
// 0.
void run_vca_table(vca_lanes& l, int start, int count) {
    vca_table<lanes_sse2>(l, start, count);
}

}  // namespace lane_kernels_sse2

#endif
