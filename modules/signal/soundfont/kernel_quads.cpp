/*
 * Lays out the tap sets for the AVX2 path and picks the instruction set that renders a voice's
 * groups of four.
 */
#include "modules/signal/soundfont/kernel_quads.h"

#include "engine/lookup_table.h"
#include "engine/voice_lanes.h"

namespace soundfont_quads {

void pair_kernel(const float* kernel, float* paired) {
    for (int phase = 0; phase < kSincPhases; ++phase) {
        // The last phase reads set kSincPhases, so the kernel holds one set more than there are
        // phases.
        const float* sets[2] = {kernel + kSincTaps * phase, kernel + kSincTaps * (phase + 1)};
        float* out = paired + kPairedTaps * phase;
        for (int odd = 0; odd < 2; ++odd) {
            for (const float* set : sets) {
                for (int tap = odd; tap < kSincTaps; tap += 2) {
                    *out++ = set[tap];
                }
            }
        }
    }
}

int render(kernel_span& span, int count) {
#if defined(__x86_64__)
    // The processor's widest lanes tell whether it has AVX2 (found once, at load).
    static const bool avx2 = voice_lanes::best_width() >= voice_lanes::kAvx2Lanes;
    return avx2 && span.paired ? render_avx2(span, count) : render_sse2(span, count);
#else
    (void)span;
    (void)count;
    // Zero samples taken and the span untouched: the per-sample rules do all the work.
    return 0;
#endif
}

}  // namespace soundfont_quads
