// The ladder's side-by-side loops alone, over one engine block of 128 samples: what a call costs
// by how many lanes it runs, in the static and in the modulated routine. Counter ns_per_sample:
// the call's time over the block's samples, whatever the lanes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/lookup_table.h"
#include "engine/voice_lanes.h"
#include "modules/signal/filters/ug_filter_biquad.h"
#include "modules/signal/lanes/lane_kernels.h"
#include "platform/denormals.h"

namespace {

// Prepares the input signals, tables and filter state of several lanes, then calls one of the two
// ladder routines on a whole block again and again. The lanes share one pair of lookup tables but
// have their own buffers and state. The filter state is set just once, before the timing.
constexpr int kBlock = 128;

// range(0): lanes; range(1): 1 for the modulated routine.
void BM_LadderLanes(benchmark::State& state) {
    const vl::ScopedFlushDenormals flush;
    const int lanes = static_cast<int>(state.range(0));
    const bool modulated = state.range(1) != 0;
    ULookup kp;
    ULookup scale;
    ug_filter_biquad::fill_tables(scale, kp, 44100.0f);
    // Four buffers per lane, in the order signal, pitch, resonance, output: lane 2 uses buffers 8
    // to 11. The outer vector isn't resized later, so the pointers stored in l stay valid.
    std::vector<std::vector<float>> buffers(static_cast<size_t>(4 * lanes),
                                            std::vector<float>(kBlock + 8));
    lane_kernels::ladder_lanes l;
    l.lanes = lanes;
    for (int lane = 0; lane < lanes; ++lane) {
        auto& signal = buffers[static_cast<size_t>(4 * lane)];
        auto& pitch = buffers[static_cast<size_t>(4 * lane + 1)];
        auto& resonance = buffers[static_cast<size_t>(4 * lane + 2)];
        for (int i = 0; i < kBlock; ++i) {
            // The lane number shifts the sine by 0.05 radians, so the lanes do not process
            // identical signals.
            signal[static_cast<size_t>(i)] = 0.4f * std::sin(0.05f * static_cast<float>(i + lane));
            pitch[static_cast<size_t>(i)] = 0.3f + 0.001f * static_cast<float>(i);
            resonance[static_cast<size_t>(i)] = 0.5f;
        }
        l.signal[lane] = signal.data();
        l.pitch[lane] = pitch.data();
        l.resonance[lane] = resonance.data();
        l.output[lane] = buffers[static_cast<size_t>(4 * lane + 3)].data();
        l.kp_table[lane] = kp.data();
        l.scale_table[lane] = scale.data();
        // Index of the second to last table entry, which leaves one more entry after it.
        l.table_last[lane] = static_cast<float>(kp.size() - 2);
        l.feedback[lane] = 1.5f;
        l.p[lane] = 0.3f;
        l.k[lane] = -0.4f;
        l.scale[lane] = 3.0f;
        l.w0[lane] = l.y1[lane] = l.y2[lane] = l.y3[lane] = l.y4[lane] = 0.0f;
    }
    const int width = voice_lanes::best_width();
    for (auto _ : state) {
        if (modulated) {
            lane_kernels::ladder_modulated(l, width, 0, kBlock, false);
        } else {
            lane_kernels::ladder_static(l, width, 0, kBlock, false);
        }
        benchmark::DoNotOptimize(l.y4[0]);
    }
    // The inverted rate is time / (iterations x 128): a call of 1.28 microseconds shows as 10 ns,
    // with 4 lanes as with 8.
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(kBlock),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LadderLanes)->ArgsProduct({{4, 8}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
