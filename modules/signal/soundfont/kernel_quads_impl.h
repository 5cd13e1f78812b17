// The group loop of the four-at-a-time kernel, shared by each instruction set's build; Quad
// computes one group's four values. Everything here has internal linkage, and calls no function
// of another header: each build's code stays its own, so the linker can never hand AVX2 code to
// the SSE2 path.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "engine/lookup_table.h"
#include "modules/signal/soundfont/kernel_quads.h"
#include "modules/signal/soundfont/ug_soundfont_user.h"

namespace soundfont_quads {
namespace {

// The kernel's two tap sets are chosen by the fraction's top bits, the blend by the rest.
inline constexpr uint32_t kPhaseShift = ug_soundfont_user::kWeightBits;
inline constexpr uint32_t kWeightMask = ug_soundfont_user::kWeightMask;
inline constexpr double kWeightOne = ug_soundfont_user::kWeightOne;
inline constexpr double kKernelScale = ug_soundfont_user::kKernelScale;

// The blend weights after each of a group's four steps, one per lane; the 32-bit sums wrap as the
// scalar steps do, and the weight bits lie below any carry.
class quad_weights {
public:
    explicit quad_weights(uint32_t increment)
        : steps_(_mm_set_epi32(static_cast<int>(4 * increment), static_cast<int>(3 * increment),
                               static_cast<int>(2 * increment), static_cast<int>(increment))) {}
    // fraction: the fraction before the group's first step.
    __m128i after(uint32_t fraction) const {
        return _mm_and_si128(_mm_add_epi32(_mm_set1_epi32(static_cast<int>(fraction)), steps_),
                             _mm_set1_epi32(kWeightMask));
    }

private:
    __m128i steps_;
};

// Groups whose tap sums are taken before any of them is blended: the sums' chains of adds and
// the blends' chains of conversions then wait apart, and more groups run at once.
inline constexpr int kGroupsPerPass = 16;

// A group's sums: the first tap set's of its four samples, then the second's.
struct group_sums {
    alignas(32) float sums[2 * kQuad];
};

// How many whole groups from this position and fraction lie inside the pass, and keep every tap
// inside the data, of at most `most`. Positions only grow, so a group lies inside when its last
// position does: position + ((fraction + 4 (g + 1) step) >> 24) below the limit.
inline int groups_inside(const kernel_span& span, bool partner, int most) {
    const auto smaller = [](int64_t a, int64_t b) { return a < b ? a : b; };
    int64_t limit = smaller(span.end_limit, span.last_position + 1);
    if (partner) {
        if (span.position + span.partner_offset < 0) {
            return 0;
        }
        limit = smaller(limit, span.last_position + 1 - span.partner_offset);
    }
    if (span.position < 0 || limit <= span.position) {
        return 0;
    }
    const uint64_t room = (static_cast<uint64_t>(limit - span.position) << kFractionBits) - 1u -
                          span.fraction;  // the fraction is below one sample
    const uint64_t group_step = static_cast<uint64_t>(kQuad) * span.increment;
    if (group_step == 0) {
        return most;
    }
    const uint64_t fit = room / group_step;
    return fit < static_cast<uint64_t>(most) ? static_cast<int>(fit) : most;
}

template <class Quad, bool Partner>
int render_groups(kernel_span& span, int count) {
    const int groups = groups_inside(span, Partner, count / kQuad);
    const Quad quad(span);
    const uint64_t step = span.increment;
    const int64_t offset = span.partner_offset;
    float* const out = span.out;
    float* const partner_out = span.partner_out;
    int64_t position = span.position;
    uint64_t fraction = span.fraction;
    group_sums main[kGroupsPerPass];
    group_sums partner[kGroupsPerPass];
    uint32_t fractions[kGroupsPerPass];
    for (int done = 0; done < groups;) {
        const int pass = groups - done < kGroupsPerPass ? groups - done : kGroupsPerPass;
        for (int g = 0; g < pass; ++g) {
            alignas(16) int64_t positions[kQuad];
            const float* sets[kQuad];
            _Pragma("GCC unroll 4") for (int k = 0; k < kQuad; ++k) {
                // After k + 1 steps: k + 1 increments, and the position every carry among them.
                const uint64_t moved = fraction + static_cast<uint64_t>(k + 1) * step;
                positions[k] = position + static_cast<int64_t>(moved >> kFractionBits);
                sets[k] = quad.taps(static_cast<int>((moved >> kPhaseShift) & (kSincPhases - 1)));
            }
            quad.sum(positions, 0, sets, main[g].sums);
            if constexpr (Partner) {
                quad.sum(positions, offset, sets, partner[g].sums);
            }
            fractions[g] = static_cast<uint32_t>(fraction);
            position = positions[kQuad - 1];
            fraction = (fraction + kQuad * step) & kFractionMask;
        }
        for (int g = 0; g < pass; ++g) {
            quad.blend(main[g].sums, fractions[g], out + kQuad * (done + g));
        }
        if constexpr (Partner) {
            for (int g = 0; g < pass; ++g) {
                quad.blend(partner[g].sums, fractions[g], partner_out + kQuad * (done + g));
            }
        }
        done += pass;
    }
    span.position = position;
    span.fraction = static_cast<uint32_t>(fraction);
    return kQuad * groups;
}

template <class Quad>
int render_groups(kernel_span& span, int count) {
    return span.partner_out ? render_groups<Quad, true>(span, count)
                            : render_groups<Quad, false>(span, count);
}

}  // namespace
}  // namespace soundfont_quads
