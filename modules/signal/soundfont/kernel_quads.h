// The SoundFont kernel four output samples at a time: where a voice's next output samples all lie
// inside the current pass of its sample (no loop jump, no end, every tap inside the data), their
// kernel values are computed side by side, each lane doing exactly the scalar kernel's operations
// in its order (the eight products summed tap after tap in single precision, the blend of the two
// tap sets in double), so the values are the same to the bit. SSE2 on every x86-64; AVX2 where
// the processor has it (found once, at load), which also runs the two tap sets side by side.
// Audio thread; nothing allocated.
#pragma once

#include <cstdint>

namespace soundfont_quads {

inline constexpr int kQuad = 4;
inline constexpr int kFractionBits = 24;
inline constexpr uint32_t kFractionMask = (1u << kFractionBits) - 1u;

// A voice's position in its sample and the buffers it renders into.
struct kernel_span {
    const int16_t* data = nullptr;  // sample k at data[k], with padding before and after
    int64_t last_position = 0;      // the largest position whose taps the padding covers
    const float* kernel = nullptr;  // the 33 sets of 8 taps
    const float* paired = nullptr;  // the same paired by pair_kernel, or none
    int64_t position = 0;
    uint32_t fraction = 0;  // below one sample
    uint32_t increment = 0;
    int64_t end_limit = 0;  // a position at or past it ends the pass
    int64_t partner_offset = 0;
    float* out = nullptr;
    float* partner_out = nullptr;  // none: mono
};

// The tap sets in pairs, for AVX2: per phase p the even taps of set p, those of set p + 1, then
// the odd taps of both, kPairedTaps floats.
inline constexpr int kPairedTaps = 4 * kQuad;
void pair_kernel(const float* kernel, float* paired);

// Renders groups of four from out[0] on while a whole group lies inside the pass; returns the
// samples rendered (a multiple of four, at most count), with the position and fraction after
// them. The first sample it cannot take as part of a group is left to the per-sample rules.
int render(kernel_span& span, int count);

int render_sse2(kernel_span& span, int count);
// Needs the paired sets.
int render_avx2(kernel_span& span, int count);

}  // namespace soundfont_quads
