#include "modules/signal/soundfont/kernel_quads.h"

#include "engine/voice_lanes.h"

namespace soundfont_quads {

int render(kernel_span& span, int count) {
#if defined(__x86_64__)
    // The processor's widest lanes tell whether it has AVX2 (found once, at load).
    static const bool avx2 = voice_lanes::best_width() >= voice_lanes::kAvx2Lanes;
    return avx2 ? render_avx2(span, count) : render_sse2(span, count);
#else
    (void)span;
    (void)count;
    return 0;
#endif
}

}  // namespace soundfont_quads
