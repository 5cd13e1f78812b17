// The wave-file units over many host blocks: a stereo player looping its sampler loop (the
// kernel per sample), the same with a streaming pitch, and a stereo float recorder handing its
// pages to the file worker. Nanoseconds per output sample.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/connector.h"
#include "engine/lookup_table.h"
#include "engine/processing_order.h"
#include "engine/ug_base.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "modules/signal/wave_file/ug_wave_player.h"
#include "modules/signal/wave_file/ug_wave_recorder.h"
#include "platform/wav_format.h"

namespace {

// Used both to size the master's host block and as the count passed to each Process call, so the
// two stay equal. It also scales the reported item count.
constexpr int kHostBlock = 256;
// Length in stereo frames: one second at the 44100 Hz used for both the file and the engine.
constexpr int kFrames = 44100;

// Streams a slow wave: a gate held high, or a pitch that wanders around 5 V.
class wave_source : public ug_base {
public:
    float* out_ = nullptr;
    float base_ = 0.1f;
    float depth_ = 0.0f;
    // Counts samples across calls, so the ramp carries on from one block to the next instead of
    // restarting at each offset.
    sample_time t_ = 0;
    wave_source() { set_process_routine(&wave_source::sub_process); }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<wave_source>();
    }
    void open() override {
        ug_base::open();
        get_plug(0)->TransmitState(clock(), ST_RUN);
    }
    // Writes a sawtooth that rises from base_ to just under base_ + depth_ and restarts every 4410
    // samples, a tenth of a second. With base_ 0.5 and depth_ 0.1, sample 2205 gives 0.55 and
    // sample 4410 is back at 0.5. A depth_ of 0 gives a constant base_.
    void sub_process(int offset, int count) {
        for (int i = offset; i < offset + count; ++i, ++t_)
            out_[i] = base_ + depth_ * static_cast<float>(t_ % 4410) / 4410.0f;
    }
};

// A stereo 16-bit file with a sampler loop over most of it.
std::string write_loop_file(const std::string& folder) {
    const std::string path = folder + "/bench_loop.wav";
    // Two channels of two bytes make 4 bytes a frame, 176400 in total.
    std::vector<uint8_t> data(static_cast<size_t>(kFrames) * 4);
    // Counts single 16-bit values, left and right alternating. The cast wraps the ramp at 65536,
    // so i = 5042 (65546) stores 10.
    for (int i = 0; i < kFrames * 2; ++i)
        vl::write_le16(&data[static_cast<size_t>(i) * 2], static_cast<uint16_t>(i * 13));
    const auto header = vl::make_wav_header(vl::WavFormat::make(vl::kWavFormatPcm, 2, 44100, 16),
                                            static_cast<uint32_t>(data.size()));
    // An 8-byte chunk header plus a 60-byte body: 36 bytes of fixed fields and one 24-byte loop
    // record. Fields not written below stay zero.
    std::vector<uint8_t> smpl(68, 0);
    std::memcpy(smpl.data(), "smpl", 4);
    // The chunk size leaves out its own 8-byte header.
    vl::write_le32(&smpl[4], 60);
    // Loop count. The single loop record then starts at body offset 36, which puts its start and
    // end frames at 44 and 48.
    vl::write_le32(&smpl[8 + 28], 1);
    vl::write_le32(&smpl[8 + 44], 1000);
    vl::write_le32(&smpl[8 + 48], kFrames - 1000);
    std::vector<uint8_t> file(header.begin(), header.end());
    file.insert(file.end(), data.begin(), data.end());
    file.insert(file.end(), smpl.begin(), smpl.end());
    // The header was built from the sample data size alone, so the RIFF size is rewritten to cover
    // the appended smpl chunk as well.
    vl::write_le32(&file[4], static_cast<uint32_t>(file.size() - 8));
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    return path;
}

struct bench_engine {
    LookupTableRegistry tables;
    std::unique_ptr<VlAudioMaster> master = std::make_unique<VlAudioMaster>();
    std::vector<std::unique_ptr<ug_base>> units;
    std::string folder;

    bench_engine() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "wave_bench_XXXXXX").string();
        folder = mkdtemp(pattern.data()) ? pattern : std::string(".");
        master->SetHostBlockSize(kHostBlock);
        master->SetSampleRate(44100.0);
        master->SetLookupTables(&tables);
    }
    ~bench_engine() {
        // Units go before the master because each was given a raw pointer to it. The folder is
        // removed last, once no unit remains.
        units.clear();
        master.reset();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    // The engine keeps ownership; the returned pointer stays valid until the destructor clears
    // units, even when the vector grows.
    template <class Unit>
    Unit* add() {
        auto unit = std::make_unique<Unit>();
        Unit* raw = unit.get();
        unit->set_audio_master(master.get());
        unit->create_plugs_from_pins();
        units.push_back(std::move(unit));
        return raw;
    }
    // Call after all units are added and connected. Insertion order is not enough, since
    // add_player adds the player ahead of the sources that feed it; units with equal sort order
    // keep their insertion order.
    void start() {
        std::vector<ug_base*> all;
        for (auto& u : units)
            all.push_back(u.get());
        compute_sort_order(all);
        std::stable_sort(all.begin(), all.end(),
                         [](ug_base* a, ug_base* b) { return a->sort_order() < b->sort_order(); });
        master->Start(all);
        master->SetRunning(true);
    }
};

// The gate source keeps its defaults, a steady 0.1. The pitch starts at 0.5, and pitch_depth sets
// how far it ramps above that.
ug_wave_player* add_player(bench_engine& engine, float pitch_depth) {
    auto* player = engine.add<ug_wave_player>();
    auto* gate = engine.add<wave_source>();
    auto* pitch = engine.add<wave_source>();
    pitch->base_ = 0.5f;
    pitch->depth_ = pitch_depth;
    // The project's own name (a wired name would have to stay inside the data folder).
    *static_cast<std::string*>(player->get_plug(ug_wave_in::kFileNamePlug)->holder()) =
        write_loop_file(engine.folder);
    ug_base::connect_plugs(gate->get_plug(0), player->get_plug(ug_wave_in::kGatePlug));
    ug_base::connect_plugs(pitch->get_plug(0), player->get_plug(ug_wave_in::kPitchPlug));
    return player;
}

// Only the Process calls are timed. One item is one sample position, not one per channel: 1000
// iterations report 256000 items.
void run_blocks(benchmark::State& state, bench_engine& engine) {
    for (auto _ : state)
        engine.master->Process(kHostBlock);
    state.SetItemsProcessed(state.iterations() * kHostBlock);
}

void BM_WavePlayerStereoLoop(benchmark::State& state) {
    bench_engine engine;
    add_player(engine, 0.0f);
    engine.start();
    run_blocks(state, engine);
}
BENCHMARK(BM_WavePlayerStereoLoop);

void BM_WavePlayerStereoStreamingPitch(benchmark::State& state) {
    bench_engine engine;
    add_player(engine, 0.1f);
    engine.start();
    run_blocks(state, engine);
}
BENCHMARK(BM_WavePlayerStereoStreamingPitch);

void BM_WaveRecorderStereoFloat(benchmark::State& state) {
    bench_engine engine;
    auto* left = engine.add<wave_source>();
    auto* right = engine.add<wave_source>();
    // Makes the right channel ramp from 0.1 to just under 0.6 while the left stays at 0.1.
    right->depth_ = 0.5f;
    auto* recorder = engine.add<ug_wave_recorder>();
    ug_base::connect_plugs(left->get_plug(0), recorder->get_plug(ug_wave_out::kLeftPlug));
    ug_base::connect_plugs(right->get_plug(0), recorder->get_plug(ug_wave_out::kRightPlug));
    *static_cast<std::string*>(recorder->get_plug(ug_wave_out::kFileNamePlug)->holder()) =
        engine.folder + "/bench_take.wav";
    // No timed stop within the run: Sample Time far beyond it, float format.
    *static_cast<double*>(recorder->get_plug(4)->holder()) = 1.0e6;
    *static_cast<int16_t*>(recorder->get_plug(3)->holder()) = ug_wave_out::kFormatFloat;
    engine.start();
    run_blocks(state, engine);
    // Runs after the timed loop, so closing is not measured, and before the engine's destructor
    // removes the folder holding the take.
    recorder->close();
}
BENCHMARK(BM_WaveRecorderStereoFloat);

}  // namespace
