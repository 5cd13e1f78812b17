// What the engine costs on a real patch: the first synth (bench/synth_patch.h, 16 voices of
// Midi to CV -> saw oscillator -> ladder filter -> VCA with an ADSR on cutoff and level) playing
// a dense sequence at 44.1 kHz, beside a straight-line loop of the same DSP per voice without
// the engine, and the same patch gone quiet. The patch is built unit by unit here; once
// projects load, the benchmark builds it from a document instead.
//
// The engine runs with the processor's widest lanes (voices side by side, engine/voice_lanes.h)
// and with every voice alone (lane width 1), each beside the reference.
//
// Counters: realtime_factor is seconds of audio per second of CPU; ns_per_voice_sample divides
// the CPU time by the samples of every voice that ran (voices * samples); voices is the mean
// number of voices that ran; lanes_per_call the mean number of voices a side-by-side call ran.
// BM_SideBySide times the engine and the reference in turn within one run, which holds on a
// loaded machine; its ratio, and those of the separate runs, are printed after the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "bench/synth_patch.h"
#include "engine/lookup_table.h"
#include "modules/control/ug_midi_to_cv.h"
#include "modules/signal/filters/ug_filter_biquad.h"
#include "modules/signal/generators/band_limited_wavetables.h"
#include "modules/signal/generators/osc_pitch_table.h"
#include "modules/signal/generators/oscillator_reference.h"
#include "modules/signal/generators/ug_envelope.h"
#include "modules/signal/math/level_curve_tables.h"
#include "platform/denormals.h"

namespace {

using synth_bench::kSampleRate;
using synth_bench::kVoices;
using synth_bench::sequence_cursor;
using synth_bench::synth_patch;

// Every run renders the same stretch of the sequence: two whole periods.
constexpr sample_time kBenchSamples = 2 * synth_bench::kPeriod;

int64_t iterations_for(int host_block) {
    return (kBenchSamples + host_block - 1) / host_block;
}

// CPU time of this thread, for the per-voice-sample cost (a plain number in ns; Google
// Benchmark's own rate counters would print it as seconds).
double thread_cpu_ns() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

void set_counters(benchmark::State& state, int host_block, int64_t voice_samples, double cpu_ns) {
    const double samples = static_cast<double>(state.iterations()) * host_block;
    state.counters["realtime_factor"] =
        benchmark::Counter(samples / kSampleRate, benchmark::Counter::kIsRate);
    state.counters["ns_per_voice_sample"] =
        voice_samples > 0 ? cpu_ns / static_cast<double>(voice_samples) : 0.0;
    state.counters["voices"] = static_cast<double>(voice_samples) / samples;
}

// --- the reference: one voice's chain written straight ----------------------------------------

// The ladder's and the VCA's table read as ULookup::Interpolate does it (x at 512 points per
// unit, clamped into the table, NaN at entry 0); a copy of its own, so that the yardstick does
// not move when the engine's code does.
inline float table_read(const float* data, float last, float x) {
    float p = x * ULookup::kPointsPerUnit;
    if (!(p > 0.0f)) {
        p = 0.0f;
    }
    if (p > last) {
        p = last;
    }
    const int i = static_cast<int>(p);
    return data[i] + (p - static_cast<float>(i)) * (data[i + 1] - data[i]);
}

// The shared tables, filled by the same functions the units fill theirs with.
struct reference_tables {
    ULookup_Integer pitch;
    ULookup ladder_scale;
    ULookup ladder_kp;
    ULookup trunc_exp;
    float last = 0.0f;  // the last interpolation start of a 514-entry table
    float attack_step = 0.0f;
    float decay_step = 0.0f;
    float release_step = 0.0f;

    reference_tables() {
        fill_osc_pitch_table(pitch, kSampleRate);
        ug_filter_biquad::fill_tables(ladder_scale, ladder_kp, static_cast<float>(kSampleRate));
        fill_trunc_exp_curve(trunc_exp);
        last = static_cast<float>(ladder_kp.size() - 2);
        // The ADSR's pin defaults: Attack 0 V, Decay 5 V, Release 4 V.
        attack_step = ug_envelope::increment_for_rate(0.0f, kSampleRate);
        decay_step = ug_envelope::increment_for_rate(0.5f, kSampleRate);
        release_step = ug_envelope::increment_for_rate(0.4f, kSampleRate);
    }
};

constexpr float kSustain = synth_bench::kSustainVolts * 0.1f;
constexpr float kResonance = synth_bench::kResonanceVolts * 0.1f;
constexpr int kGateDelay = ug_midi_to_cv::kGateDelaySamples;
constexpr int kFastRelease = 15;

class reference_voice {
public:
    // waiting: the note has started (the oscillator and filter run) but the gate has not risen.
    enum class segment { waiting, attack, decay, sustain, release, fast_release, idle };

    // Voice-list state, as the engine's voices keep it.
    bool free = true;
    bool held = false;
    bool hard_stopped = false;
    int note = -1;
    sample_time release_time = 0;
    sample_time note_on_time = 0;
    sample_time gate_rise = -1;  // the delayed gate of the last note-on, while pending

    // Once, before the voice plays: the shared tables and steps it reads.
    void bind(const reference_tables& tables) { t_ = &tables; }
    bool runs() const { return segment_ != segment::idle; }

    void note_on(sample_time time, int number) {
        note = number;
        held = true;
        free = false;
        hard_stopped = false;
        note_on_time = time;
        gate_fall();
        if (!runs()) {
            start(segment::waiting);
        }
        gate_rise = time + kGateDelay;
        increment_ = octave_pitch_to_increment(t_->pitch.data(), ug_midi_to_cv::note_pitch(number));
        table_ = table_for(increment_);
    }
    void note_off(sample_time time) {
        held = false;
        release_time = time;
        gate_rise = -1;
        gate_fall();
    }
    void hard_stop(sample_time time) {
        held = false;
        hard_stopped = true;
        release_time = time;
        if (runs()) {
            start(segment::fast_release);
        }
    }
    void gate_up() {
        gate_rise = -1;
        start(segment::attack);
    }

    // Adds count samples of this voice onto out.
    void render(float* out, int count) {
        while (count > 0 && runs()) {
            const bool ramp = segment_ != segment::sustain && segment_ != segment::waiting;
            const int n = ramp ? std::min(count, length_ - done_) : count;
            render_wavetable_reference(table_, phase_, increment_, wave_, n);
            if (ramp) {
                render_ramp(out, n);
            } else {
                render_held(out, n);
            }
            out += n;
            count -= n;
            if (ramp && done_ == length_) {
                next_segment();
            }
        }
    }

private:
    static constexpr int kChunk = synth_bench::kLargestHostBlock;

    static const float* table_for(uint32_t increment) {
        const WaveSet& set = oscillator_wave_set(OscillatorWaveSet::smoothed_saw);
        if (increment > upper_bound_of(*set.back())) {
            return oscillator_silence().data();
        }
        size_t index = set.size() - 1;
        while (index > 0 && increment < next_richer_limit_of(*set[index])) {
            --index;
        }
        return set[index]->data();
    }
    static int ramp_length(float distance, float step) {
        const double quotient = static_cast<double>(distance) / step;
        return quotient < 1.0 ? 1 : std::max(1, static_cast<int>(static_cast<float>(quotient)));
    }

    void gate_fall() {
        if (segment_ == segment::waiting) {
            start(segment::idle);
        } else if (segment_ == segment::attack || segment_ == segment::decay ||
                   segment_ == segment::sustain) {
            start(segment::release);
        }
    }
    void start(segment s) {
        segment_ = s;
        origin_ = level_;
        done_ = 0;
        switch (s) {
            case segment::waiting:
                break;
            case segment::attack:
                target_ = 1.0f;
                step_ = t_->attack_step;
                length_ = ramp_length(1.0f - level_, step_);
                break;
            case segment::decay:
                target_ = kSustain;
                step_ = -t_->decay_step;
                length_ = ramp_length(level_ - kSustain, t_->decay_step);
                break;
            case segment::sustain:
                level_ = kSustain;
                break;
            case segment::release:
                target_ = 0.0f;
                step_ = -t_->release_step;
                length_ = ramp_length(level_, t_->release_step);
                break;
            case segment::fast_release:
                target_ = 0.0f;
                step_ = -level_ / kFastRelease;
                length_ = kFastRelease;
                break;
            case segment::idle:
                level_ = 0.0f;
                // The engine suspends a finished voice, which clears its release time.
                release_time = 0;
                break;
        }
    }
    void next_segment() {
        switch (segment_) {
            case segment::attack:
                start(segment::decay);
                break;
            case segment::decay:
                start(segment::sustain);
                break;
            default:
                start(segment::idle);
                break;
        }
    }

    inline float ladder_step(float input, float feedback, float p, float k) {
        const float w = input - feedback * y4_;
        const float y1 = (w + w0_) * p - k * y1_;
        const float y2 = (y1 + y1_) * p - k * y2_;
        const float y3 = (y2 + y2_) * p - k * y3_;
        const float v = (y3 + y3_) * p - k * y4_;
        float y4 = v - v * v * v * 0.16666667f;
        if (std::signbit(y4) != std::signbit(v)) {
            y4 = 0.0f;
        }
        w0_ = w;
        y1_ = y1;
        y2_ = y2;
        y3_ = y3;
        y4_ = (y4 + 1e-18f) - 1e-18f;
        return y4_;
    }

    // Cutoff and level follow the envelope sample by sample.
    void render_ramp(float* out, int n) {
        const float* kp = t_->ladder_kp.data();
        const float* scale = t_->ladder_scale.data();
        const float* gain = t_->trunc_exp.data();
        const float last = t_->last;
        for (int i = 0; i < n; ++i) {
            ++done_;
            const float level =
                done_ == length_ ? target_ : origin_ + step_ * static_cast<float>(done_);
            const float q = std::min(level, 1.0f);
            const float k = table_read(kp, last, q);
            const float p = (k + 1.0f) * 0.5f;
            const float feedback = kResonance * table_read(scale, last, q);
            const float y = ladder_step(wave_[i], feedback, p, k);
            out[i] += table_read(gain, last, level) * y;
            level_ = level;
        }
    }
    // The sustain (and the wait for the gate, at level 0): one set of coefficients and one
    // gain for the whole span.
    void render_held(float* out, int n) {
        const float k = table_read(t_->ladder_kp.data(), t_->last, level_);
        const float p = (k + 1.0f) * 0.5f;
        const float feedback = kResonance * table_read(t_->ladder_scale.data(), t_->last, level_);
        const float gain = truncated_exp_gain(level_);
        for (int i = 0; i < n; ++i) {
            out[i] += gain * ladder_step(wave_[i], feedback, p, k);
        }
    }

    const reference_tables* t_ = nullptr;
    segment segment_ = segment::idle;
    float level_ = 0.0f;
    float origin_ = 0.0f;
    float target_ = 0.0f;
    float step_ = 0.0f;
    int length_ = 0;
    int done_ = 0;
    uint32_t phase_ = 0;
    uint32_t increment_ = 0;
    const float* table_ = nullptr;
    float w0_ = 0.0f, y1_ = 0.0f, y2_ = 0.0f, y3_ = 0.0f, y4_ = 0.0f;
    float wave_[kChunk] = {};
};

// 16 reference voices under the engine's voice-allocation rule, playing the same sequence.
class reference_synth {
public:
    explicit reference_synth(int host_block)
        : period_(synth_bench::dense_sequence_period()), cursor_(&period_), block_(host_block) {
        for (reference_voice& v : voices_) {
            v.bind(tables_);
        }
    }

    void render_block() {
        std::fill_n(out_.begin(), block_, 0.0f);
        const sample_time end = clock_ + block_;
        while (clock_ < end) {
            cursor_.take_until(clock_ + 1, [&](sample_time t, uint8_t status, uint8_t note) {
                if (status == 0x90) {
                    note_on(t, note);
                } else {
                    note_off(t, note);
                }
            });
            sample_time next = std::min(end, cursor_.next_time());
            for (reference_voice& v : voices_) {
                if (v.gate_rise == clock_) {
                    v.gate_up();
                }
                if (v.gate_rise > clock_) {
                    next = std::min(next, v.gate_rise);
                }
            }
            const int offset = static_cast<int>(clock_ - (end - block_));
            const int span = static_cast<int>(next - clock_);
            for (reference_voice& v : voices_) {
                v.render(out_.data() + offset, span);
            }
            clock_ = next;
        }
    }
    const float* output() const { return out_.data(); }
    int running_voices() const {
        int running = 0;
        for (const reference_voice& v : voices_) {
            running += v.runs() ? 1 : 0;
        }
        return running;
    }

private:
    void note_on(sample_time t, int note) {
        int chosen = 0;
        if (!voices_[0].free) {
            int earliest_released = -1;
            int oldest = -1;
            for (int v = kVoices - 1; v >= 0; --v) {
                reference_voice& c = voices_[static_cast<size_t>(v)];
                if (!c.free && c.note == note && !c.held && !c.hard_stopped) {
                    c.hard_stop(t);
                }
                if (!c.held && (earliest_released < 0 ||
                                c.release_time < voice(earliest_released).release_time)) {
                    earliest_released = v;
                }
                if (oldest < 0 || c.note_on_time < voice(oldest).note_on_time) {
                    oldest = v;
                }
            }
            chosen = earliest_released >= 0 ? earliest_released : oldest;
        }
        voice(chosen).note_on(t, note);
    }
    void note_off(sample_time t, int note) {
        for (int v = kVoices - 1; v >= 0; --v) {
            if (voice(v).held && voice(v).note == note) {
                voice(v).note_off(t);
                return;
            }
        }
    }
    reference_voice& voice(int v) { return voices_[static_cast<size_t>(v)]; }

    reference_tables tables_;
    std::vector<synth_bench::note_event> period_;
    sequence_cursor cursor_;
    int block_;
    sample_time clock_ = 0;
    std::array<reference_voice, kVoices> voices_;
    std::array<float, synth_bench::kLargestHostBlock> out_{};
};

// --- benchmarks ----------------------------------------------------------------------------

// Other work on the machine moves single runs about: each benchmark runs several times and the
// medians are compared.
void repeated(benchmark::internal::Benchmark* b) {
    b->Repetitions(7)->ReportAggregatesOnly(true);
}

// range(1): the lane width, how many voices run side by side at most (1: each alone).
void BM_EnginePatch(benchmark::State& state) {
    // As the plug-in's process calls run the engine: denormals flushed for the block.
    const vl::ScopedFlushDenormals flush;
    const int block = static_cast<int>(state.range(0));
    synth_patch patch(block, INT64_MAX, static_cast<int>(state.range(1)));
    int64_t voice_samples = 0;
    const double start = thread_cpu_ns();
    for (auto _ : state) {
        patch.render_block();
        benchmark::DoNotOptimize(patch.output()[0]);
        voice_samples += static_cast<int64_t>(patch.running_voices()) * block;
    }
    set_counters(state, block, voice_samples, thread_cpu_ns() - start);
    const VlAudioMaster& master = patch.master();
    state.counters["lanes_per_call"] = master.LaneGroupCount() > 0
                                           ? static_cast<double>(master.LaneUnitCount()) /
                                                 static_cast<double>(master.LaneGroupCount())
                                           : 0.0;
}
// The processor's widest lanes, and every voice alone as before voices ran side by side.
BENCHMARK(BM_EnginePatch)
    ->Args({512, voice_lanes::best_width()})
    ->Iterations(iterations_for(512))
    ->Apply(repeated);
BENCHMARK(BM_EnginePatch)
    ->Args({441, voice_lanes::best_width()})
    ->Iterations(iterations_for(441))
    ->Apply(repeated);
BENCHMARK(BM_EnginePatch)->Args({512, 1})->Iterations(iterations_for(512))->Apply(repeated);
BENCHMARK(BM_EnginePatch)->Args({441, 1})->Iterations(iterations_for(441))->Apply(repeated);

void BM_ReferenceLoop(benchmark::State& state) {
    // As the plug-in's process calls run the engine: denormals flushed for the block.
    const vl::ScopedFlushDenormals flush;
    const int block = static_cast<int>(state.range(0));
    auto synth = std::make_unique<reference_synth>(block);
    int64_t voice_samples = 0;
    const double start = thread_cpu_ns();
    for (auto _ : state) {
        synth->render_block();
        benchmark::DoNotOptimize(synth->output()[0]);
        voice_samples += static_cast<int64_t>(synth->running_voices()) * block;
    }
    set_counters(state, block, voice_samples, thread_cpu_ns() - start);
}
BENCHMARK(BM_ReferenceLoop)->Arg(512)->Iterations(iterations_for(512))->Apply(repeated);
BENCHMARK(BM_ReferenceLoop)->Arg(441)->Iterations(iterations_for(441))->Apply(repeated);

// The engine and the reference timed in turn on one thread, in slices of a few host blocks each,
// so that whatever else the machine does at a time falls on both alike; the order within a pair
// of slices alternates (engine first, then reference first) so that neither always finds the
// caches as the other left them. Both play the same stretch of the sequence. Counter ratio: the
// engine's CPU time over the reference's (the figure the goal speaks of).
constexpr int kSliceBlocks = 4;

void BM_SideBySide(benchmark::State& state) {
    const vl::ScopedFlushDenormals flush;
    const int block = static_cast<int>(state.range(0));
    synth_patch patch(block, INT64_MAX, static_cast<int>(state.range(1)));
    auto reference = std::make_unique<reference_synth>(block);
    double engine_ns = 0.0;
    double reference_ns = 0.0;
    auto time_engine = [&] {
        const double start = thread_cpu_ns();
        for (int b = 0; b < kSliceBlocks; ++b) {
            patch.render_block();
            benchmark::DoNotOptimize(patch.output()[0]);
        }
        engine_ns += thread_cpu_ns() - start;
    };
    auto time_reference = [&] {
        const double start = thread_cpu_ns();
        for (int b = 0; b < kSliceBlocks; ++b) {
            reference->render_block();
            benchmark::DoNotOptimize(reference->output()[0]);
        }
        reference_ns += thread_cpu_ns() - start;
    };
    bool engine_first = true;
    for (auto _ : state) {
        if (engine_first) {
            time_engine();
            time_reference();
        } else {
            time_reference();
            time_engine();
        }
        engine_first = !engine_first;
    }
    const double seconds =
        static_cast<double>(state.iterations()) * kSliceBlocks * block / kSampleRate;
    state.counters["ratio"] = reference_ns > 0.0 ? engine_ns / reference_ns : 0.0;
    state.counters["engine_realtime"] = engine_ns > 0.0 ? seconds * 1e9 / engine_ns : 0.0;
    state.counters["reference_realtime"] = reference_ns > 0.0 ? seconds * 1e9 / reference_ns : 0.0;
}

int64_t slices_for(int host_block) {
    return (iterations_for(host_block) + kSliceBlocks - 1) / kSliceBlocks;
}

// The least of the repetitions too: the run least disturbed.
void repeated_with_min(benchmark::internal::Benchmark* b) {
    repeated(b);
    b->ComputeStatistics("min", [](const std::vector<double>& values) {
        return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
    });
}

BENCHMARK(BM_SideBySide)
    ->Args({512, voice_lanes::best_width()})
    ->Iterations(slices_for(512))
    ->Apply(repeated_with_min);
BENCHMARK(BM_SideBySide)
    ->Args({441, voice_lanes::best_width()})
    ->Iterations(slices_for(441))
    ->Apply(repeated_with_min);

// The patch after its last note has died away: every voice suspended, what runs is the MIDI
// input's poll, the output and whatever else stays in the active list (counted).
void BM_SilentPatch(benchmark::State& state) {
    // As the plug-in's process calls run the engine: denormals flushed for the block.
    const vl::ScopedFlushDenormals flush;
    const int block = static_cast<int>(state.range(0));
    synth_patch patch(block, synth_bench::kSecond);
    for (sample_time t = 0; t < 3 * synth_bench::kSecond; t += block) {
        patch.render_block();
    }
    if (patch.running_voices() != 0) {
        state.SkipWithError("voices still running after the notes stopped");
        return;
    }
    for (auto _ : state) {
        patch.render_block();
        benchmark::DoNotOptimize(patch.output()[0]);
    }
    const double samples = static_cast<double>(state.iterations()) * block;
    state.counters["realtime_factor"] =
        benchmark::Counter(samples / kSampleRate, benchmark::Counter::kIsRate);
    state.counters["active_units"] = static_cast<double>(patch.master().ActiveUnitCount());
}
BENCHMARK(BM_SilentPatch)->Arg(512)->Apply(repeated);

// --- the ratio ------------------------------------------------------------------------------

// The console table as usual, then engine / reference per host block size: from the runs in
// turn (median and least of the repetitions), and from the separate runs (medians).
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Aggregate) {
                continue;
            }
            const std::string& name = run.run_name.function_name;
            // "block" or "block/width"
            const std::string& args = run.run_name.args;
            const size_t slash = args.find('/');
            const std::string block = args.substr(0, slash);
            const std::string width = slash == std::string::npos ? "" : args.substr(slash + 1);
            if (name == "BM_SideBySide") {
                const auto ratio = run.counters.find("ratio");
                if (ratio != run.counters.end() && run.aggregate_name == "median") {
                    in_turn_median_[block] = ratio->second.value;
                } else if (ratio != run.counters.end() && run.aggregate_name == "min") {
                    in_turn_min_[block] = ratio->second.value;
                }
                continue;
            }
            const auto found = run.counters.find("realtime_factor");
            if (found == run.counters.end() || run.aggregate_name != "median") {
                continue;
            }
            if (name == "BM_EnginePatch") {
                (width == "1" ? alone_ : engine_)[block] = found->second.value;
            } else if (name == "BM_ReferenceLoop") {
                reference_[args] = found->second.value;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [block, median] : in_turn_median_) {
            const auto least = in_turn_min_.find(block);
            std::printf(
                "host block %s, timed in turn: engine takes %.3fx the reference's time (median; "
                "least %.3fx; goal <= 0.5)\n",
                block.c_str(), median, least == in_turn_min_.end() ? 0.0 : least->second);
        }
        for (const auto& [block, engine] : engine_) {
            const auto reference = reference_.find(block);
            const auto alone = alone_.find(block);
            if (reference == reference_.end() || alone == alone_.end() || engine <= 0.0 ||
                alone->second <= 0.0) {
                continue;
            }
            std::printf(
                "host block %s, timed apart: engine %.1fx realtime (voices alone %.1fx), "
                "reference %.1fx realtime; engine takes %.2fx the reference's time (voices alone "
                "%.2fx)\n",
                block.c_str(), engine, alone->second, reference->second, reference->second / engine,
                reference->second / alone->second);
        }
    }

private:
    std::map<std::string, double> in_turn_median_;
    std::map<std::string, double> in_turn_min_;
    std::map<std::string, double> engine_;
    std::map<std::string, double> alone_;
    std::map<std::string, double> reference_;
};

// Before the timings: that both renderers play the same music. The first note, once the
// engine's oscillator has reached the note's wave table, is the same to the bit; later the two
// allocate voices a little differently (the engine suspends a finished voice one block late),
// so only the levels are compared.
void print_agreement() {
    synth_patch engine(512);
    reference_synth reference(512);
    double first_note_difference = 0.0;
    double engine_sum = 0.0;
    double reference_sum = 0.0;
    const int blocks = static_cast<int>(4 * synth_bench::kSecond / 512);
    for (int b = 0; b < blocks; ++b) {
        engine.render_block();
        reference.render_block();
        for (int i = 0; i < 512; ++i) {
            const double e = engine.output()[i];
            const double r = reference.output()[i];
            const sample_time t = static_cast<sample_time>(b) * 512 + i;
            if (t >= 1024 && t < synth_bench::kChordStart) {
                first_note_difference = std::max(first_note_difference, std::fabs(e - r));
            }
            engine_sum += e * e;
            reference_sum += r * r;
        }
    }
    const double n = static_cast<double>(blocks) * 512;
    std::printf(
        "first note: largest engine/reference difference %.3g; first 4 s: engine %.4f rms, "
        "reference %.4f rms\n",
        first_note_difference, std::sqrt(engine_sum / n), std::sqrt(reference_sum / n));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    print_agreement();
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
