// The ladder's side-by-side forms where the thread does not flush denormals (outside the audio
// master's blocks): they keep the denormal bias as the ladder's own routines do, so the samples
// still match to the bit. Some lanes carry inputs far below the bias, which it turns to 0.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/voice_lanes.h"
#include "modules/filter_test_rig.h"
#include "modules/signal/filters/ug_filter_biquad.h"
#include "platform/denormals.h"

namespace {

using filter_test::filter_bench;
using ladder_bench = filter_bench<ug_filter_biquad>;

constexpr int kBlock = 64;

// Ladders with the same inputs in two sets, run alike for a few blocks.
std::vector<std::unique_ptr<ladder_bench>> ladders(int count, bool modulated) {
    std::vector<std::unique_ptr<ladder_bench>> set;
    for (int i = 0; i < count; ++i) {
        auto bench = std::make_unique<ladder_bench>(44100.0, kBlock);
        // Lanes 0 and 2 play far below the bias.
        const float amplitude = i % 2 == 0 ? 1e-26f : 3.0f + static_cast<float>(i);
        bench->signal().sine(0, amplitude, 110.0 + 37.0 * i);
        bench->set(ug_filter_biquad::kResonancePlug, "7");
        if (modulated) {
            bench->drive(ug_filter_biquad::kPitchPlug)->ramp(0, 2.0f + static_cast<float>(i), 0.01);
        } else {
            bench->set(ug_filter_biquad::kPitchPlug, i % 2 == 0 ? "4" : "6");
        }
        bench->start();
        bench->run(3 * kBlock);
        set.push_back(std::move(bench));
    }
    return set;
}

void run_alone(std::vector<std::unique_ptr<ladder_bench>>& set) {
    for (auto& bench : set) {
        ug_filter_biquad& ladder = bench->filter();
        const ug_base::process_routine routine = ladder.current_process_routine();
        (static_cast<ug_base&>(ladder).*routine)(0, kBlock);
    }
}

void run_side_by_side(std::vector<std::unique_ptr<ladder_bench>>& set, int width) {
    std::vector<ug_base*> units;
    for (auto& bench : set) {
        units.push_back(&bench->filter());
    }
    const lane_routine* lanes = units[0]->current_lane_routine();
    ASSERT_NE(lanes, nullptr);
    if (lanes->can_join) {
        for (ug_base* unit : units) {
            ASSERT_TRUE(lanes->can_join(*unit, 0, kBlock));
        }
    }
    lanes->run(units.data(), static_cast<int>(units.size()), width, 0, kBlock);
}

const float* output_of(ladder_bench& bench) {
    return bench.filter().get_plug(ug_filter_biquad::kOutputPlug)->GetSamples();
}

TEST(LadderLanes, KeepTheBiasWhereDenormalsAreNotFlushed) {
    ASSERT_NE(vl::ScopedFlushDenormals::current_mode(), vl::ScopedFlushDenormals::flushing_mode());
    std::vector<int> widths = {voice_lanes::kSse2Lanes};
    if (voice_lanes::width_supported(voice_lanes::kAvx2Lanes)) {
        widths.push_back(voice_lanes::kAvx2Lanes);
    }
    for (bool modulated : {false, true}) {
        for (int width : widths) {
            const int count = width == voice_lanes::kAvx2Lanes ? 6 : 4;
            auto alone = ladders(count, modulated);
            auto together = ladders(count, modulated);
            run_alone(alone);
            run_side_by_side(together, width);
            for (int i = 0; i < count; ++i) {
                const float* a = output_of(*alone[static_cast<size_t>(i)]);
                const float* b = output_of(*together[static_cast<size_t>(i)]);
                EXPECT_EQ(std::memcmp(a, b, kBlock * sizeof(float)), 0)
                    << (modulated ? "modulated" : "static") << ", lanes " << width << ", lane "
                    << i;
                // The bias really acted: the quiet lanes' outputs are exactly 0, the loud ones not.
                const bool quiet = i % 2 == 0;
                bool all_zero = true;
                for (int s = 0; s < kBlock; ++s) {
                    all_zero = all_zero && b[s] == 0.0f;
                }
                EXPECT_EQ(all_zero, quiet) << "lane " << i;
            }
        }
    }
}

}  // namespace
