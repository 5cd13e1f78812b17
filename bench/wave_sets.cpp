// Building the oscillators' band-limited wave sets, as the first oscillator that needs a set
// does at resume: each kind on its own and all four of the wavetable oscillator. Milliseconds
// per build.
#include <benchmark/benchmark.h>

#include "modules/signal/generators/band_limited_wavetables.h"

namespace {

void BM_BuildWaveSet(benchmark::State& state) {
    const auto kind = static_cast<WaveKind>(state.range(0));
    const bool smoothing = state.range(1) != 0;
    for (auto _ : state) {
        WaveSet set;
        build_band_limited_wavetables(set, kind, smoothing);
        benchmark::DoNotOptimize(set.front()->data());
    }
}

void BM_BuildAllOscillatorSets(benchmark::State& state) {
    for (auto _ : state) {
        WaveSet sine, smoothed_saw, plain_saw, triangle;
        build_band_limited_wavetables(sine, WaveKind::sine, true);
        build_band_limited_wavetables(smoothed_saw, WaveKind::saw, true);
        build_band_limited_wavetables(plain_saw, WaveKind::saw, false);
        build_band_limited_wavetables(triangle, WaveKind::triangle, false);
        benchmark::DoNotOptimize(triangle.front()->data());
    }
}

}  // namespace

BENCHMARK(BM_BuildWaveSet)
    ->ArgNames({"kind", "smoothing"})
    ->Args({static_cast<int>(WaveKind::sine), 1})
    ->Args({static_cast<int>(WaveKind::saw), 1})
    ->Args({static_cast<int>(WaveKind::saw), 0})
    ->Args({static_cast<int>(WaveKind::triangle), 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAllOscillatorSets)->Unit(benchmark::kMillisecond);
