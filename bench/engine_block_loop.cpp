// The engine's block loop: a chain of simple units run by the audio master over many host
// blocks (nanoseconds per unit and sample), and what a sleeping unit costs per engine block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/connector.h"
#include "engine/processing_order.h"
#include "engine/ug_base.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"

namespace {

// Runs small units under the audio master and times whole host blocks. A ramp feeds a chain of
// gains that stay busy, while optional pairs of a static source and a gain fall asleep during
// set-up. The plug states steer this: a running input puts a gain on its streaming routine, any
// other state on a routine that counts down to sleep. The engine wrapper makes, wires, sorts and
// starts the units, so a benchmark just calls run() and divides the elapsed time by the units and
// samples or blocks covered.
constexpr int kHostBlock = 256;  // engine block 128

// Streams a ramp.
class ramp_source : public ug_base {
public:
    float* out_ = nullptr;
    // Carries the ramp from one call to the next, so that the split into blocks leaves no step in
    // the signal.
    float next_ = 0.0f;
    ramp_source() { set_process_routine(&ramp_source::sub_process); }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<ramp_source>();
    }
    void open() override {
        ug_base::open();
        // Announces a running output; this is the state on which a connected gain selects its
        // streaming routine.
        get_plug(0)->TransmitState(clock(), ST_RUN);
    }
    void sub_process(int offset, int count) {
        float v = next_;
        for (int i = offset; i < offset + count; ++i) {
            out_[i] = v;
            // Rises by 0.0001 per sample and drops to 0 after reaching 1, about 10,000 samples per
            // cycle.
            v = v < 1.0f ? v + 1e-4f : 0.0f;
        }
        next_ = v;
    }
};

// A held value: writes it for one more engine block, then sleeps.
class static_source : public ug_base {
public:
    float* out_ = nullptr;
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<static_source>();
    }
    void open() override {
        ug_base::open();
        reset_sleep_countdown();
        set_process_routine(&static_source::sub_process);
    }
    void sub_process(int offset, int count) {
        std::fill_n(out_ + offset, count, 0.25f);
        count_down_static(count);
    }
};

// out = in x 0.999 while the input streams; computed once and slept on when it is static.
class gain : public ug_base {
public:
    float* in_ = nullptr;
    float* out_ = nullptr;
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "In", DR_IN, DT_AUDIO, "0", "", 0, "", &in_);
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override { return std::make_unique<gain>(); }
    // The input's state alone selects the routine, and the matching state is passed on at the same
    // time, so a change travels down the whole chain. Every state other than ST_RUN counts as a
    // held value: the countdown is restarted first, so the new value is written out before the
    // unit sleeps.
    void on_plug_state_change(sample_time time, connector*, state_type state) override {
        if (state == ST_RUN) {
            set_process_routine(&gain::sub_process_stream);
            get_plug(1)->TransmitState(time, ST_RUN);
        } else {
            reset_sleep_countdown();
            set_process_routine(&gain::sub_process_static);
            get_plug(1)->TransmitState(time, ST_ONE_OFF);
        }
    }
    void sub_process_stream(int offset, int count) {
        const float* in = in_ + offset;
        float* out = out_ + offset;
        for (int i = 0; i < count; ++i) {
            out[i] = in[i] * 0.999f;
        }
    }
    void sub_process_static(int offset, int count) {
        // One input sample is enough, as a static input holds the same value over the range: 0.25
        // gives 0.24975 throughout.
        std::fill_n(out_ + offset, count, in_[offset] * 0.999f);
        count_down_static(count);
    }
};

class engine_under_test {
public:
    // The argument sleeping_units counts pairs: each adds a static source and a gain, wired to
    // each other but not to the chain.
    explicit engine_under_test(int chain_length, int sleeping_units = 0) {
        master_.SetHostBlockSize(kHostBlock);
        ug_base* previous = add(std::make_unique<ramp_source>());
        for (int i = 0; i < chain_length; ++i) {
            ug_base* g = add(std::make_unique<gain>());
            // The ramp at the front has its output on plug 0; a gain has its input there and its
            // output on plug 1.
            ug_base::connect_plugs(previous->get_plug(previous == units_.front().get() ? 0 : 1),
                                   g->get_plug(0));
            previous = g;
        }
        for (int i = 0; i < sleeping_units; ++i) {
            ug_base* src = add(std::make_unique<static_source>());
            ug_base* g = add(std::make_unique<gain>());
            ug_base::connect_plugs(src->get_plug(0), g->get_plug(0));
        }
        std::vector<ug_base*> all;
        for (auto& unit : units_) {
            all.push_back(unit.get());
        }
        compute_sort_order(all);
        // The master is given the units in processing order, sources before the units they feed;
        // the stable sort keeps units of equal order as they were added.
        std::stable_sort(all.begin(), all.end(),
                         [](ug_base* a, ug_base* b) { return a->sort_order() < b->sort_order(); });
        master_.Start(all);
        master_.SetRunning(true);
        // Eight host blocks are 2,048 samples, or 16 engine blocks of 128.
        for (int i = 0; i < 8; ++i) {
            master_.Process(kHostBlock);  // the static units fall asleep
        }
    }
    void run(int host_blocks) {
        for (int i = 0; i < host_blocks; ++i) {
            master_.Process(kHostBlock);
        }
    }
    size_t active() const { return master_.ActiveUnitCount(); }

private:
    ug_base* add(std::unique_ptr<ug_base> unit) {
        unit->set_audio_master(&master_);
        unit->create_plugs_from_pins();
        units_.push_back(std::move(unit));
        return units_.back().get();
    }
    // Declared before units_, so the units are destroyed first, while the master whose address
    // they were given still exists.
    VlAudioMaster master_;
    std::vector<std::unique_ptr<ug_base>> units_;
};

void BM_ChainOfUnits(benchmark::State& state) {
    const int chain = static_cast<int>(state.range(0));
    engine_under_test engine(chain);
    constexpr int kBlocksPerIteration = 64;
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    for (auto _ : state) {
        engine.run(kBlocksPerIteration);
    }
    const double ns = std::chrono::duration<double, std::nano>(clock::now() - start).count();
    // The ramp counts as a unit too: a chain of 10 gives 11 x 256 x 64 = 180,224 unit samples per
    // iteration.
    const double unit_samples =
        double(state.iterations()) * (chain + 1) * kHostBlock * kBlocksPerIteration;
    state.counters["ns_per_unit_sample"] = ns / unit_samples;
    state.counters["active_units"] = double(engine.active());
}
BENCHMARK(BM_ChainOfUnits)->Arg(1)->Arg(10)->Arg(100);

// The same running chain with and without many sleeping units: the difference per sleeping
// unit and engine block.
void BM_SleepingUnitCost(benchmark::State& state) {
    const int sleeping = static_cast<int>(state.range(0));
    engine_under_test baseline(10);
    engine_under_test loaded(10, sleeping / 2);  // each pair is a static source and a gain
    constexpr int kBlocks = 256;
    double base_seconds = 0.0;
    double loaded_seconds = 0.0;
    using clock = std::chrono::steady_clock;
    // Both engines run in each iteration, so a slow drift of the machine's speed touches both sums
    // alike. The reported iteration time is that of the loaded engine alone.
    for (auto _ : state) {
        const auto t0 = clock::now();
        baseline.run(kBlocks);
        const auto t1 = clock::now();
        loaded.run(kBlocks);
        const auto t2 = clock::now();
        base_seconds += std::chrono::duration<double>(t1 - t0).count();
        loaded_seconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    // Each host block holds two engine blocks, so an iteration covers 512. With 1,000 sleeping
    // units, an extra millisecond per iteration comes out as about 1.95 ns per unit and block.
    const double engine_blocks = double(state.iterations()) * kBlocks * (kHostBlock / 128);
    state.counters["ns_per_sleeping_unit_per_block"] =
        (loaded_seconds - base_seconds) * 1e9 / (engine_blocks * sleeping);
    state.counters["active_units"] = double(loaded.active());
}
BENCHMARK(BM_SleepingUnitCost)->Arg(1000)->Arg(10000)->UseManualTime();

}  // namespace
