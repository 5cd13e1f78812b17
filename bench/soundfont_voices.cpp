// The SoundFont player in a 32-voice container, playing a General MIDI bank from the system's
// SoundFont package: 32 held string notes (looped samples, so every voice plays for the whole
// run), the interpolation kernel running for every output sample of every voice. Nanoseconds
// per output sample and the real-time factor.
//
// Beside it, the reference: the same 32 notes through the player's per-sample loop as it was
// before its kernel ran inline and several samples at once (one kernel call per output sample,
// out of line), without the engine, the voices summed as the container's adder does. The ratio
// engine / reference is printed after the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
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
#include "platform/denormals.h"
#include "platform/riff_chunk_reader.h"

namespace {

// Plays the same 32 held notes in two ways and compares the speed. The first way is the real
// player unit in a polyphonic container, driven by MIDI messages and run by the audio master. The
// second is a plain loop over 32 voices with its own envelope and one kernel call per output
// sample. Both load the bank through the same holder, render the same warm-up and block size, and
// keep a running total and a level of the left side. The reporter at the end picks the fastest
// repetition of each and prints their ratio.
constexpr const char* kBankPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";  // timgm6mb-soundfont
constexpr int kVoices = 32;
constexpr int kProgram = 48;  // "String Ensemble 1": looped, sustained
constexpr int kFirstKey = 48;
constexpr int kVelocity = 100;
constexpr int kHostBlock = 256;
constexpr double kSampleRate = 44100.0;
// Blocks rendered before the timing: past the attack, every voice in its sustained loop.
constexpr int kWarmUpBlocks = 100;

// The document module of the player: holds the bank it loaded.
class bank_holder : public ug_module_link, public soundfont_editor_link {
public:
    // Gives back the one reference that load() acquired. The pointer is null if the file could not
    // be opened.
    ~bank_holder() override {
        if (bank_) {
            bank_->Release();
        }
    }
    // Meant for one call per holder, as the destructor releases just the bank stored last. If
    // reading fails after the file was opened, bank_ stays set and the destructor still releases
    // it.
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
        // Repeats the program just set on channel 0, so that soundfont_selection() agrees with the
        // bank. Other channels report a default selection.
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

    // Not owned: player_patch sets it to the player, which belongs to the container.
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
        // The message is pushed before the wake-up, so it is already in the ring when the
        // receiving unit runs.
        ring_.push(time, pack_midi(status, key, velocity));
        get_plug(0)->WakeDownstream();
    }
};

// Takes the voices' sum and keeps a running total, so nothing is optimised away.
class summing_sink : public ug_base {
public:
    float* in_ = nullptr;
    double total_ = 0.0;
    // Sum of absolute values. The signed total of an audio signal tends to cancel out, so it could
    // not show whether the voices sound.
    double level_ = 0.0;
    summing_sink() { set_process_routine(&summing_sink::sub_process); }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "In", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "", &in_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<summing_sink>();
    }
    // Keeps the sink running in every block, whatever the state of its input.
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
        // The container's voice adder is the one unit served here; any other name gets null.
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

// The parts are a base class and not members: a base is constructed before the members of the
// derived class and destroyed after them, which keeps the tables, bank and factory alive around
// the engine.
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
        // Player and holder are linked in both directions: the player finds its bank through the
        // module, and the holder reports the player as its unit.
        player->set_module(&bank);
        bank.unit_ = player;
        // The sinks are placed inside the synth, but their inputs are marked IO_NOT_POLYPHONIC, so
        // each takes the sum of the voices and is not one sink per voice.
        left_ = add<summing_sink>(*synth);
        right_ = add<summing_sink>(*synth);
        auto [outer, inner] = synth->add_boundary_plug(DR_IN, DT_MIDI);
        ug_base::connect_plugs(notes_->get_plug(0), outer);
        ug_base::connect_plugs(inner, player->get_plug(ug_sample_player2::kMidiPlug));
        ug_base::connect_plugs(player->get_plug(ug_sample_player2::kLeftPlug), left_->get_plug(0));
        ug_base::connect_plugs(player->get_plug(ug_sample_player2::kRightPlug),
                               right_->get_plug(0));
    }
    // Destroys the units first, while the master and the inherited parts they refer to still
    // exist.
    ~player_patch() { root_.reset(); }
    // The master and the units hold addresses of members of this object, which a copy would not
    // replace.
    player_patch(const player_patch&) = delete;
    player_patch& operator=(const player_patch&) = delete;

    // The bank has to be loaded before this call, and the engine built before the master starts
    // it. The notes are sent once everything runs.
    void start() {
        root_->BuildEngine();
        master_.Start(*root_);
        master_.SetRunning(true);
        // 32 keys, two octaves and a half around middle C, all held.
        for (int v = 0; v < kVoices; ++v) {
            // All notes carry time 0 and differ in key, 48 to 79. With as many voices as notes,
            // none has to give up its voice to another.
            notes_->send(0, 0x90, static_cast<uint8_t>(kFirstKey + v), kVelocity);
        }
        // 100 blocks of 256 samples are 25,600 samples, about 0.58 seconds of sound.
        for (int i = 0; i < kWarmUpBlocks; ++i) {
            block();
        }
    }
    void block() { master_.Process(kHostBlock); }
    double total() const { return left_->total_ + right_->total_; }
    void reset_level() { left_->level_ = 0.0; }
    // Left side only, as in reference_player, so that the two mean levels can be compared.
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

// --- the reference: the player's loop as it was, one out-of-line kernel call per sample --------

// One voice: the zone and positions come from the mix-in, as the player's do; the envelope runs
// its attack and decay into the sustain (the notes are held throughout).
class reference_voice : public ug_soundfont_user {
public:
    // Bank and kernel are handed over before the zone is looked up, since the lookup searches that
    // bank. Returns false if the key has no playable zone. On success the voice is at its first
    // sample with the attack begun, ready for render().
    bool start(SoundfontBank& bank, const float* kernel, int key) {
        take_bank(&bank);
        use_kernel(kernel);
        if (select_zone(0, key, kVelocity) != ZoneFound::playable) {
            return false;
        }
        stereo_ = partner_ != nullptr;
        const int root_generator = zone_.GetGenerator(Jzone::kOverridingRootKey);
        // A negative generator means that the zone does not override the root key, and the
        // sample's own pitch is used.
        const int root = root_generator >= 0 ? root_generator : sample_->original_pitch;
        const float semitones =
            static_cast<float>(key - root) +
            static_cast<float>(zone_.GetGenerator(Jzone::kCoarseTune)) +
            static_cast<float>(zone_.GetGenerator(Jzone::kFineTune) + sample_->pitch_correction) *
                0.01f;
        // Source samples per output sample. A key 12 semitones above the root doubles the pitch,
        // so a 44,100 Hz sample advances by 2 per output sample and a 22,050 Hz sample by 1.
        increment_ = increment_of(std::exp2(static_cast<double>(semitones) / 12.0) *
                                  static_cast<double>(sample_->sample_rate) / kSampleRate);
        // Scales an envelope time given in 1/1200 octave of a second; segment_samples() reverses
        // it. A generator of -1200 becomes about 5.67 here and half a second there.
        const auto value = [this](int g) {
            return (static_cast<float>(zone_.GetGenerator(g)) + 8000.0f) / 1200.0f;
        };
        attack_ = value(Jzone::kAttackVolEnv);
        decay_ = value(Jzone::kDecayVolEnv);
        // Turns an attenuation of 0 to 1000 into a 10 to 0 scale: 200 gives 8, which
        // advance_envelope() uses as a level of 0.8.
        sustain_ = 10.0f - static_cast<float>(std::clamp<int>(
                               zone_.GetGenerator(Jzone::kSustainVolEnv), 0, 1000)) *
                               0.01f;
        start_at_first_sample();
        // Idle also stands for "not begun": from it, advance_envelope() enters the attack.
        stage_ = kIdle;
        advance_envelope();
        return true;
    }
    void render(float* left, float* right, int count) {
        if (stereo_) {
            sub_process_play<true>(left, right, count);
        } else {
            sub_process_play<false>(left, right, count);
        }
        // The loop takes clock_ as the time of its first sample, so it moves on only after the
        // whole block.
        clock_ += count;
    }
    bool playing() const { return playing_; }

private:
    enum Stage { kAttack, kDecay, kSustain, kIdle };

    // The kernel as it was: out of line, the taps summed one at a time.
    [[gnu::noinline]] float interpolate_per_sample(int64_t position, uint32_t fraction) const {
        if (!bank_ || position < 0 || position > bank_->sample_count()) {
            return 0.0f;
        }
        const int16_t* s = bank_->sample_data() + position - 3;
        // The upper bits of the fraction choose a row of taps and the lower bits blend it with the
        // next row. For the last phase, set_b is the row after it, so the table must hold
        // kSincPhases + 1 rows.
        const float* set_a = kernel_ + kSincTaps * ((fraction >> kWeightBits) & (kSincPhases - 1));
        const float* set_b = set_a + kSincTaps;
        float a = 0.0f;
        float b = 0.0f;
        for (int k = 0; k < kSincTaps; ++k) {
            a += static_cast<float>(s[k]) * set_a[k];
            b += static_cast<float>(s[k]) * set_b[k];
        }
        const double w = static_cast<double>(fraction & kWeightMask);
        return static_cast<float>((a * (kWeightOne - w) + b * w) * kKernelScale);
    }
    int64_t segment_samples(float value) const {
        const double seconds = std::exp2((static_cast<double>(value) * 1200.0 - 8000.0) / 1200.0);
        // At least one sample, because start_segment() divides by the result.
        return std::max<int64_t>(1, static_cast<int64_t>(seconds * kSampleRate));
    }
    // Plans a straight line from the present level to the target, ending at a sample counted from
    // clock_. The caller must therefore have set clock_ to the sample where the segment starts.
    void start_segment(float target, float value) {
        const int64_t samples = segment_samples(value);
        slope_ = (target - level_) / static_cast<float>(samples);
        segment_end_ = clock_ + samples;
    }
    void advance_envelope() {
        if (stage_ == kIdle) {
            stage_ = kAttack;
            level_ = 0.0f;
            start_segment(1.0f, attack_);
        } else if (stage_ == kAttack) {
            stage_ = kDecay;
            start_segment(sustain_ * 0.1f, decay_);
        } else {
            stage_ = kSustain;
            slope_ = 0.0f;
            // Sets the level exactly, which drops the rounding error gathered by adding the slope
            // sample by sample. The end time is then out of reach, so the sustain lasts as long as
            // the voice is rendered.
            level_ = sustain_ * 0.1f;
            segment_end_ = INT64_MAX;
        }
    }
    template <bool Stereo>
    void sub_process_play(float* left_, float* right_, int sample_count) {
        const int64_t block_start = clock_;
        for (int i = 0; i < sample_count; ++i) {
            // A segment may end within a block, so the clock is moved to that sample for the call
            // and then put back, as render() adds the full count itself. With a block starting at
            // 256 and a segment ending at 300, the next one starts at i = 44, timed from 300. One
            // step per sample is enough, since a segment lasts at least one sample.
            if (block_start + i >= segment_end_) {
                clock_ = block_start + i;
                advance_envelope();
                clock_ = block_start;
            }
            // The condition holds for attack, decay and sustain; it is false only for idle, which
            // start() has already left. If the voice cannot advance, the rest of the block is
            // filled with silence, because the caller adds up all of it.
            if (!advance(stage_ < kSustain + 1)) {
                playing_ = false;
                std::fill(left_ + i, left_ + sample_count, 0.0f);
                std::fill(right_ + i, right_ + sample_count, 0.0f);
                return;
            }
            level_ += slope_;
            if constexpr (Stereo) {
                // A stereo pair needs two kernel calls per sample. The partner has its own
                // position but shares the fraction, which keeps both sides in step; it supplies
                // the left side.
                right_[i] = interpolate_per_sample(position_, fraction_) * level_;
                left_[i] = interpolate_per_sample(partner_position_, fraction_) * level_;
            } else {
                const float out = interpolate_per_sample(position_, fraction_) * level_;
                left_[i] = out;
                right_[i] = out;
            }
        }
    }

    int64_t clock_ = 0;
    int64_t segment_end_ = INT64_MAX;
    float level_ = 0.0f;
    float slope_ = 0.0f;
    float attack_ = 0.0f;
    float decay_ = 0.0f;
    float sustain_ = 0.0f;
    int stage_ = kIdle;
    bool stereo_ = false;
    bool playing_ = true;
};

// 32 reference voices into a left and a right sum, each voice's samples added in voice order.
class reference_player {
public:
    // Every voice must find a zone, or the whole reference is given up. The warm-up equals that of
    // player_patch, so both are timed from the same point of the notes.
    bool start(SoundfontBank& bank) {
        kernel_table_ = sinc_table(tables_);
        for (int v = 0; v < kVoices; ++v) {
            if (!voices_[static_cast<size_t>(v)].start(bank, kernel_table_, kFirstKey + v)) {
                return false;
            }
        }
        for (int i = 0; i < kWarmUpBlocks; ++i) {
            block();
        }
        return true;
    }
    // Each voice writes into the shared scratch buffers, which are added to the sums before the
    // next voice overwrites them. The sums are cleared first, as they hold one block at a time.
    void block() {
        std::fill(left_sum_.begin(), left_sum_.end(), 0.0f);
        std::fill(right_sum_.begin(), right_sum_.end(), 0.0f);
        for (reference_voice& voice : voices_) {
            voice.render(left_.data(), right_.data(), kHostBlock);
            for (int i = 0; i < kHostBlock; ++i) {
                left_sum_[static_cast<size_t>(i)] += left_[static_cast<size_t>(i)];
                right_sum_[static_cast<size_t>(i)] += right_[static_cast<size_t>(i)];
            }
        }
        for (int i = 0; i < kHostBlock; ++i) {
            const float l = left_sum_[static_cast<size_t>(i)];
            total_ += l + right_sum_[static_cast<size_t>(i)];
            level_ += l < 0.0f ? -l : l;
        }
    }
    double total() const { return total_; }
    void reset_level() { level_ = 0.0; }
    double level() const { return level_; }

private:
    // Declared before the voices, so the tables behind their kernel pointer are destroyed after
    // them.
    LookupTableRegistry tables_;
    const float* kernel_table_ = nullptr;
    std::array<reference_voice, kVoices> voices_;
    std::array<float, kHostBlock> left_{};
    std::array<float, kHostBlock> right_{};
    std::array<float, kHostBlock> left_sum_{};
    std::array<float, kHostBlock> right_sum_{};
    double total_ = 0.0;
    double level_ = 0.0;
};

void set_counters(benchmark::State& state, double level) {
    // Frames count output samples, not voices: 2,000 iterations are 512,000 frames, about 11.6
    // seconds of sound. Rendered in half a second, that gives about 977 ns per sample and a
    // real-time factor of about 23.
    const double frames = static_cast<double>(state.iterations()) * kHostBlock;
    // Proof that the voices sound: the summed output's mean absolute level per frame.
    state.counters["mean_level"] = level / frames;
    state.counters["ns_per_sample"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] =
        benchmark::Counter(frames / kSampleRate, benchmark::Counter::kIsRate);
}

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
    // As the plug-in's process calls run the engine: denormals flushed for the block.
    const vl::ScopedFlushDenormals flush;
    patch.start();
    // Drops the warm-up's share, so the level divided by the timed frames is a true mean.
    patch.reset_level();
    for (auto _ : state) {
        patch.block();
    }
    benchmark::DoNotOptimize(patch.total());
    set_counters(state, patch.level());
}

void BM_ReferenceLoop(benchmark::State& state) {
    if (!std::filesystem::exists(kBankPath)) {
        state.SkipWithError("the General MIDI bank is not installed (timgm6mb-soundfont)");
        return;
    }
    // Declared before the reference player, so the voices are destroyed while the bank they took
    // still has its holder.
    bank_holder bank;
    auto reference = std::make_unique<reference_player>();
    const vl::ScopedFlushDenormals flush;
    if (!bank.load(kBankPath) || !bank.soundfont_bank() ||
        !reference->start(*bank.soundfont_bank())) {
        state.SkipWithError("the General MIDI bank did not load or has no zone for a key");
        return;
    }
    reference->reset_level();
    for (auto _ : state) {
        reference->block();
    }
    benchmark::DoNotOptimize(reference->total());
    set_counters(state, reference->level());
}

void repeated(benchmark::internal::Benchmark* b) {
    // A fixed iteration count gives both benchmarks the same stretch of the notes. The added
    // statistic must keep the name "min", by which ratio_reporter finds it.
    b->Iterations(2000)->Repetitions(15)->ReportAggregatesOnly(true)->ComputeStatistics(
        "min", [](const std::vector<double>& values) {
            return *std::min_element(values.begin(), values.end());
        });
}
BENCHMARK(BM_SoundfontVoices)->Apply(repeated);
BENCHMARK(BM_ReferenceLoop)->Apply(repeated);

// The console table as usual, then reference / engine from the fastest repetition of each (the
// machine may be shared: the minimum is the run least disturbed).
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate &&
                run.aggregate_name == "min") {
                // Keyed by the bare function name, so the names in Finalize() must match those of
                // the two benchmarks. The value is CPU time per iteration, and an iteration is one
                // host block.
                fastest_[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto engine = fastest_.find("BM_SoundfontVoices");
        const auto reference = fastest_.find("BM_ReferenceLoop");
        // No ratio is printed if either benchmark was filtered out or skipped, or if the engine's
        // time is not positive and could not be a divisor. Times of 100,000 and 250,000 ns would
        // print 2.50x.
        if (engine == fastest_.end() || reference == fastest_.end() || engine->second <= 0.0) {
            return;
        }
        std::printf(
            "fastest repetitions: engine %.0f ns per block, reference %.0f ns per block; the "
            "engine runs %.2fx the reference's speed (goal >= 2)\n",
            engine->second, reference->second, reference->second / engine->second);
    }

private:
    std::map<std::string, double> fastest_;
};

}  // namespace

// Written out in place of the library's standard main because the runner has to be given the
// custom reporter. Flags are parsed first, and any that the library does not know end the program
// with 1 before a benchmark runs.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
