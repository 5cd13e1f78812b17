// The SoundFont player in a 32-voice container, playing a General MIDI bank from the system's
// SoundFont package: 32 held string notes (looped samples, so every voice plays for the whole
// run), the interpolation kernel running for every output sample of every voice. Nanoseconds
// per output sample and the real-time factor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/lookup_table.h"
#include "engine/midi_ring.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"
#include "engine/ug_module_link.h"
#include "engine/ug_unit_factory.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "modules/signal/soundfont/soundfont_bank.h"
#include "modules/signal/soundfont/soundfont_editor_link.h"
#include "modules/signal/soundfont/ug_sample_player2.h"
#include "modules/signal/ug_adder.h"
#include "platform/riff_chunk_reader.h"

namespace {

constexpr const char* kBankPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";  // timgm6mb-soundfont
constexpr int kVoices = 32;
constexpr int kProgram = 48;  // "String Ensemble 1": looped, sustained
constexpr int kHostBlock = 256;
constexpr double kSampleRate = 44100.0;

// The document module of the player: holds the bank it loaded.
class bank_holder : public ug_module_link, public soundfont_editor_link {
public:
    ~bank_holder() override {
        if (bank_) {
            bank_->Release();
        }
    }
    bool load(const char* path) {
        auto input = RiffDiskInput::open(path);
        if (!input) {
            return false;
        }
        bank_ = new SoundfontBank;
        bank_->Acquire();
        if (bank_->LoadSf2(*input) != SoundfontBank::kLoaded) {
            return false;
        }
        bank_->SetChannelBank(0, 0);
        bank_->SetChannelProgram(0, kProgram);
        selection_ = {static_cast<uint8_t>(kProgram), 0, 0};
        return true;
    }
    SoundfontBank* soundfont_bank() const override { return bank_; }
    int soundfont_channel() const override { return 0; }
    selection soundfont_selection(int channel) const override {
        return channel == 0 ? selection_ : selection{};
    }
    std::string_view unit_title() const override { return "Soundfont Player"; }
    ug_base* unit() const override { return unit_; }
    int document_plug_count() const override { return 0; }
    ug_document_plug document_plug(int) const override { return {}; }
    void request_gui_refresh() override {}

    ug_base* unit_ = nullptr;

private:
    SoundfontBank* bank_ = nullptr;
    selection selection_{};
};

// Pushes note messages onto its "MIDI Out" ring, as a MIDI input unit does.
class note_writer : public ug_base {
public:
    midi_output ring_;
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&ring_, "MIDI Out", DR_OUT, DT_MIDI, "", "", 0u, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<note_writer>();
    }
    void send(sample_time time, uint8_t status, uint8_t key, uint8_t velocity) {
        ring_.push(time, pack_midi(status, key, velocity));
        get_plug(0)->WakeDownstream();
    }
};

// Takes the voices' sum and keeps a running total, so nothing is optimised away.
class summing_sink : public ug_base {
public:
    float* in_ = nullptr;
    double total_ = 0.0;
    double level_ = 0.0;
    summing_sink() { set_process_routine(&summing_sink::sub_process); }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "In", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "", &in_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<summing_sink>();
    }
    bool can_sleep() const override { return false; }
    void sub_process(int offset, int count) {
        for (int i = offset; i < offset + count; ++i) {
            total_ += in_[i];
            level_ += in_[i] < 0.0f ? -in_[i] : in_[i];
        }
    }
};

class adder_factory : public ug_unit_factory {
public:
    std::unique_ptr<ug_base> create_unit(std::string_view type_name) override {
        return type_name == kFloatAdderType ? std::make_unique<ug_adder>() : nullptr;
    }
};

// root: notes -> [player, 32 voices] -> left and right sums. The bank and the tables outlive
// the engine.
struct player_parts {
    LookupTableRegistry tables;
    bank_holder bank;
    adder_factory factory;
};

class player_patch : public player_parts {
public:
    player_patch() {
        master_.SetHostBlockSize(kHostBlock);
        master_.SetUnitFactory(&factory);
        master_.SetLookupTables(&tables);
        master_.SetSampleRate(kSampleRate);
        root_ = std::make_unique<ug_container>();
        root_->set_audio_master(&master_);
        root_->create_plugs_from_pins();
        auto* synth = add<ug_container>(*root_);
        synth->set_polyphony_setting(kVoices);
        notes_ = add<note_writer>(*root_);
        auto* player = add<ug_sample_player2>(*synth);
        player->set_module(&bank);
        bank.unit_ = player;
        left_ = add<summing_sink>(*synth);
        right_ = add<summing_sink>(*synth);
        auto [outer, inner] = synth->add_boundary_plug(DR_IN, DT_MIDI);
        ug_base::connect_plugs(notes_->get_plug(0), outer);
        ug_base::connect_plugs(inner, player->get_plug(ug_sample_player2::kMidiPlug));
        ug_base::connect_plugs(player->get_plug(ug_sample_player2::kLeftPlug), left_->get_plug(0));
        ug_base::connect_plugs(player->get_plug(ug_sample_player2::kRightPlug),
                               right_->get_plug(0));
    }
    ~player_patch() { root_.reset(); }
    player_patch(const player_patch&) = delete;
    player_patch& operator=(const player_patch&) = delete;

    void start() {
        root_->BuildEngine();
        master_.Start(*root_);
        master_.SetRunning(true);
        // 32 keys, two octaves and a half around middle C, all held.
        for (int v = 0; v < kVoices; ++v) {
            notes_->send(0, 0x90, static_cast<uint8_t>(48 + v), 100);
        }
        // Past the attack: every voice in its sustained loop.
        for (int i = 0; i < 100; ++i) {
            block();
        }
    }
    void block() { master_.Process(kHostBlock); }
    double total() const { return left_->total_ + right_->total_; }
    void reset_level() { left_->level_ = 0.0; }
    double level() const { return left_->level_; }

private:
    template <class Unit>
    Unit* add(ug_container& box) {
        auto unit = std::make_unique<Unit>();
        unit->set_audio_master(&master_);
        unit->create_plugs_from_pins();
        return static_cast<Unit*>(box.adopt_unit(std::move(unit)));
    }

    VlAudioMaster master_;
    std::unique_ptr<ug_container> root_;
    note_writer* notes_ = nullptr;
    summing_sink* left_ = nullptr;
    summing_sink* right_ = nullptr;
};

void BM_SoundfontVoices(benchmark::State& state) {
    if (!std::filesystem::exists(kBankPath)) {
        state.SkipWithError("the General MIDI bank is not installed (timgm6mb-soundfont)");
        return;
    }
    player_patch patch;
    if (!patch.bank.load(kBankPath)) {
        state.SkipWithError("the General MIDI bank did not load");
        return;
    }
    patch.start();
    patch.reset_level();
    for (auto _ : state) {
        patch.block();
    }
    benchmark::DoNotOptimize(patch.total());
    const double frames = static_cast<double>(state.iterations()) * kHostBlock;
    // Proof that the voices sound: the summed output's mean absolute level per frame.
    state.counters["mean_level"] = patch.level() / frames;
    state.counters["ns_per_sample"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] =
        benchmark::Counter(frames / kSampleRate, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_SoundfontVoices)->Iterations(4000)->Repetitions(5)->ReportAggregatesOnly(true);
