// The kernel over spans of output samples (four at a time where a group stays inside the pass)
// against the per-sample rules: the same values to the bit, ending at the same sample.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "engine/lookup_table.h"
#include "engine/voice_lanes.h"
#include "modules/signal/soundfont/kernel_quads.h"
#include "modules_soundfont/soundfont_test_rig.h"

namespace {

using namespace sf2_test;
using sf_test::sf_editor;

// A voice of the mix-in alone: a zone of the bank at a fixed increment.
class span_voice : public ug_soundfont_user {
public:
    // The bank has to be in place before the zone lookup, which uses channel 0, key 69 and
    // velocity 100. The increment is set directly, so a test chooses the step itself. False means
    // the zone is not playable and the voice must not be rendered.
    bool start(SoundfontBank* bank, const float* kernel, uint32_t increment) {
        take_bank(bank);
        use_kernel(kernel);
        if (select_zone(0, 69, 100) != ZoneFound::playable) {
            return false;
        }
        increment_ = increment;
        start_at_first_sample();
        return true;
    }
    // The reference: it moves one step and then reads, so out[i] belongs to the position after i +
    // 1 steps. When the pass ends it returns how many values were written, and the rest of the
    // buffer stays untouched. The partner has its own position but shares the fraction.
    int render_per_sample(float* out, float* partner_out, int count, bool held) {
        for (int i = 0; i < count; ++i) {
            if (!advance(held)) {
                return i;
            }
            out[i] = interpolate(position_, fraction_);
            if (partner_) {
                partner_out[i] = interpolate(partner_position_, fraction_);
            }
        }
        return count;
    }
    using ug_soundfont_user::render_kernel;
};

std::vector<int16_t> noise(int length, uint32_t seed) {
    std::vector<int16_t> data;
    for (int i = 0; i < length; ++i) {
        // Unsigned arithmetic wraps by definition, so a seed gives the same data on every
        // platform. The upper 16 bits become the sample.
        seed = seed * 1664525u + 1013904223u;
        data.push_back(static_cast<int16_t>(seed >> 16));
    }
    // Both extremes of the 16-bit range stand side by side to cover full-scale input. The length
    // must therefore be at least 5.
    data[3] = -32768;
    data[4] = 32767;
    return data;
}

struct span_case {
    // In the format 0 plays without a loop, 1 loops throughout, and 3 loops until the key is
    // released and then plays on to the end.
    int mode;  // generator 54
    uint32_t loop_start;
    uint32_t loop_end;
    bool stereo;
};

constexpr int kLength = 3000;

riff_test::bytes bank_for(const span_case& c) {
    sample right;
    right.name = "Right";
    right.data = noise(kLength, 7u);
    right.loop_start = c.loop_start;
    right.loop_end = c.loop_end;
    // The zone names the right sample alone. A stereo voice reaches the left one through the link
    // in the sample header.
    zone playing{{set(Jzone::kSampleModes, c.mode), sample_id(0)}};
    if (!c.stereo) {
        return one_instrument({playing}, {right}).build();
    }
    // The partner is shorter: near the end its taps leave the data and read nothing.
    sample left;
    left.name = "Left";
    left.data = noise(kLength / 2, 99u);
    right.type = sf_sample_header::kRight;
    // Links are header indices, so they depend on the order of the list returned below: right is 0
    // and left is 1.
    right.link = 1;
    left.type = sf_sample_header::kLeft;
    left.link = 0;
    return one_instrument({playing}, {right, left}).build();
}

TEST(SoundfontKernelSpan, GivesThePerSampleValuesToTheBit) {
    // Loops of three samples and of one are shorter than a group of four, so a single group can
    // pass the loop's end more than once.
    const std::vector<span_case> cases = {
        {0, 0, 0, false},       {1, 100, 2900, false}, {1, 1000, 1003, false},
        {1, 1000, 1001, false}, {3, 200, 2500, false}, {1, 500, 2999, true},
        {0, 0, 0, true},
    };
    // Pitches from two octaves down to the largest step, through near-unison ones.
    const std::vector<double> ratios = {0.25, 0.7937, 0.999, 1.0, 1.4983, 2.0, 3.7, 17.3, 255.0};
    // Blocks of 1 and 3 cannot fill a group of four, 4 fills one exactly, and 7 leaves three
    // samples over.
    const std::vector<int> blocks = {1, 3, 4, 7, 64, 256};
    // The library's kernel, whose sets the processor's widest groups take paired, and one of
    // other values, which runs its groups with SSE2.
    ULookup library;
    fill_sinc_table(library);
    std::vector<float> other(library.data(), library.data() + kSincTableSize);
    // One changed coefficient is enough to make this table differ from the library's.
    other[kSincTaps * 5 + 2] *= 0.5f;
    int compared = 0;
    const std::vector<const float*> kernels = {library.data(), other.data()};
    for (const float* kernel : kernels) {
        for (const span_case& c : cases) {
            sf_editor editor;
            ASSERT_EQ(editor.load(bank_for(c)), 0);
            editor.select(0, 0, 0);
            for (const double ratio : ratios) {
                const uint32_t increment = ug_soundfont_user::increment_of(ratio);
                for (const int block : blocks) {
                    // Held or released matters for mode 3, where a release lets playback leave the
                    // loop.
                    for (const bool held : {true, false}) {
                        span_voice spans;
                        span_voice samples;
                        ASSERT_TRUE(spans.start(editor.bank(), kernel, increment));
                        ASSERT_TRUE(samples.start(editor.bank(), kernel, increment));
                        // Makes sure that the stereo cases really run with a partner and the mono
                        // cases without one.
                        ASSERT_EQ(spans.partner_header() != nullptr, c.stereo);
                        std::vector<float> got(block), got_left(block);
                        std::vector<float> want(block), want_left(block);
                        // The limit is needed because a looping voice does not end by itself. Both
                        // voices keep their state between blocks, so an error at a block boundary
                        // shows up in the next one.
                        for (int done = 0; done < 8000; done += block) {
                            const int got_count =
                                spans.render_kernel(got.data(), got_left.data(), block, held);
                            const int want_count = samples.render_per_sample(
                                want.data(), want_left.data(), block, held);
                            // Checked first, since only that many values of each buffer were
                            // written and may be compared.
                            ASSERT_EQ(got_count, want_count)
                                << "mode " << c.mode << " ratio " << ratio << " block " << block;
                            for (int i = 0; i < got_count; ++i) {
                                // Comparing bit patterns is stricter than ==, which takes 0.0 and
                                // -0.0 as equal.
                                ASSERT_EQ(std::bit_cast<uint32_t>(got[i]),
                                          std::bit_cast<uint32_t>(want[i]))
                                    << "mode " << c.mode << " ratio " << ratio << " block " << block
                                    << " sample " << done + i;
                                if (c.stereo) {
                                    ASSERT_EQ(std::bit_cast<uint32_t>(got_left[i]),
                                              std::bit_cast<uint32_t>(want_left[i]))
                                        << "left, ratio " << ratio << " sample " << done + i;
                                }
                                ++compared;
                            }
                            ASSERT_EQ(spans.position(), samples.position());
                            // A short block means that the pass has ended, so there is nothing
                            // more to render.
                            if (got_count < block) {
                                break;
                            }
                        }
                    }
                }
            }
        }
    }
    // Guards against a run that passes because the voices ended early and little was compared.
    EXPECT_GT(compared, 2000000);
}

// Each instruction set's groups, wherever the processor runs them, against the kernel at each
// step's position and fraction.
TEST(SoundfontKernelSpan, EachInstructionSetGivesTheKernelsValues) {
    sf_editor editor;
    ASSERT_EQ(editor.load(bank_for({1, 100, 2900, false})), 0);
    editor.select(0, 0, 0);
    ULookup kernel;
    fill_sinc_table(kernel);
    span_voice voice;
    // This voice serves only for interpolate() at positions worked out below, so its own position
    // and increment do not affect the result.
    ASSERT_TRUE(voice.start(editor.bank(), kernel.data(), 1u << 24));
    const SoundfontBank& bank = *editor.bank();
    std::vector<int (*)(soundfont_quads::kernel_span&, int)> renderers = {
        soundfont_quads::render_sse2};
    // Calling the AVX2 code on a processor without it would be an illegal instruction, so it joins
    // the list only where supported.
    if (voice_lanes::best_width() >= voice_lanes::kAvx2Lanes) {
        renderers.push_back(soundfont_quads::render_avx2);
    }
    struct paired_table {
        alignas(32) float taps[kSincPhases * soundfont_quads::kPairedTaps];
    };
    paired_table paired;
    soundfont_quads::pair_kernel(kernel.data(), paired.taps);
    // Increments have 24 fraction bits: 0x1000000 is one input sample per output, 0x5000000 is
    // five, and 1 is the smallest possible step.
    const std::vector<uint32_t> increments = {1u,         0x7FFFFu,   0xC0000Fu,
                                              0x1000000u, 0x1800001u, 0x5000000u};
    int compared = 0;
    for (auto* render : renderers) {
        for (const uint32_t increment : increments) {
            // The last start value sits just below a carry. With increment 1, 0xFFFFFF becomes
            // 0x1000000, so position 10 turns into 11 with fraction 0.
            for (const uint32_t start_fraction : {0u, 0x7FFFFu, 0x80000u, 0xFFFFFFu}) {
                std::vector<float> out(64);
                soundfont_quads::kernel_span span;
                span.data = bank.sample_data();
                span.last_position = bank.sample_count();
                span.kernel = kernel.data();
                span.paired = paired.taps;
                // Even at five samples per step, 64 steps reach only position 330, far from the
                // end limit, so the full 64 values can be demanded.
                span.position = 10;
                span.fraction = start_fraction;
                span.increment = increment;
                span.end_limit = bank.sample_count();
                span.out = out.data();
                const int rendered = render(span, 64);
                ASSERT_EQ(rendered, 64);
                uint64_t fraction = start_fraction;
                int64_t position = 10;
                for (int i = 0; i < rendered; ++i) {
                    // Repeats the stepping in plain arithmetic: bits from 24 up move the position
                    // and the lower 24 remain as the fraction.
                    fraction += increment;
                    position += static_cast<int64_t>(fraction >> 24);
                    fraction &= 0xFFFFFFu;
                    const float want = voice.interpolate(position, static_cast<uint32_t>(fraction));
                    ASSERT_EQ(std::bit_cast<uint32_t>(out[i]), std::bit_cast<uint32_t>(want))
                        << "increment " << increment << " sample " << i;
                    ++compared;
                }
                // The renderer must also leave the advanced position and fraction in the span,
                // where the next call would continue.
                EXPECT_EQ(span.position, position);
                EXPECT_EQ(span.fraction, fraction);
            }
        }
    }
    // 64 samples, 6 increments and 4 start fractions make 1536 comparisons for SSE2 alone, and
    // AVX2 doubles that.
    EXPECT_GE(compared, 64 * 6 * 4);
}

// A group that would reach the end of the pass is left to the per-sample rules.
TEST(SoundfontKernelSpan, StopsBeforeAGroupThatReachesTheEndOfThePass) {
    sf_editor editor;
    ASSERT_EQ(editor.load(bank_for({0, 0, 0, false})), 0);
    editor.select(0, 0, 0);
    ULookup kernel;
    fill_sinc_table(kernel);
    std::vector<float> out(64);
    soundfont_quads::kernel_span span;
    span.data = editor.bank()->sample_data();
    span.last_position = editor.bank()->sample_count();
    span.kernel = kernel.data();
    span.position = 100;
    span.increment = 1u << 24;
    span.end_limit = 110;  // positions 101 ... 109 lie inside
    span.out = out.data();
    // The first two groups read positions 101-104 and 105-108. A third would need 109-112 and
    // reach the limit of 110, so rendering stops at 8 values, although 109 alone would still fit.
    EXPECT_EQ(soundfont_quads::render(span, 64), 8);
    EXPECT_EQ(span.position, 108);
}

}  // namespace
