// The group loop of the four-at-a-time kernel, shared by each instruction set's build; Quad
// computes one group's four values.
#pragma once

#include <emmintrin.h>

#include "engine/lookup_table.h"
#include "modules/signal/soundfont/kernel_quads.h"
#include "modules/signal/soundfont/ug_soundfont_user.h"

namespace soundfont_quads {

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

template <class Quad>
int render_groups(kernel_span& span, int count) {
    const uint64_t step = span.increment;
    const int64_t offset = span.partner_offset;
    const Quad quad(span);
    int64_t position = span.position;
    uint64_t fraction = span.fraction;
    group_sums main[kGroupsPerPass];
    group_sums partner[kGroupsPerPass];
    uint32_t fractions[kGroupsPerPass];
    int i = 0;
    bool inside = true;
    while (inside && i + kQuad <= count) {
        int groups = 0;
        for (; groups < kGroupsPerPass && i + kQuad * (groups + 1) <= count; ++groups) {
            // After k steps the fraction has taken k increments and the position every carry
            // among them; positions only grow within a group, so its first and last bound all.
            const int64_t first =
                position + static_cast<int64_t>((fraction + step) >> kFractionBits);
            const uint64_t after = fraction + kQuad * step;
            const int64_t last = position + static_cast<int64_t>(after >> kFractionBits);
            inside =
                last < span.end_limit && first >= 0 && last <= span.last_position &&
                (!span.partner_out || (first + offset >= 0 && last + offset <= span.last_position));
            if (!inside) {
                break;
            }
            alignas(16) int64_t positions[kQuad];
            const float* sets[kQuad];
            _Pragma("GCC unroll 4") for (int k = 0; k < kQuad; ++k) {
                const uint64_t moved = fraction + static_cast<uint64_t>(k + 1) * step;
                positions[k] = position + static_cast<int64_t>(moved >> kFractionBits);
                sets[k] = quad.taps(static_cast<int>((moved >> kPhaseShift) & (kSincPhases - 1)));
            }
            quad.sum(positions, 0, sets, main[groups].sums);
            if (span.partner_out) {
                quad.sum(positions, offset, sets, partner[groups].sums);
            }
            fractions[groups] = static_cast<uint32_t>(fraction);
            position = last;
            fraction = after & kFractionMask;
        }
        for (int g = 0; g < groups; ++g) {
            quad.blend(main[g].sums, fractions[g], span.out + i + kQuad * g);
        }
        if (span.partner_out) {
            for (int g = 0; g < groups; ++g) {
                quad.blend(partner[g].sums, fractions[g], span.partner_out + i + kQuad * g);
            }
        }
        i += kQuad * groups;
    }
    span.position = position;
    span.fraction = static_cast<uint32_t>(fraction);
    return i;
}

}  // namespace soundfont_quads
