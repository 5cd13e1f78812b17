// The cost of a 16-voice polyphonic container per engine block of 64 samples, beside the cost of
// its units alone: MIDI into a note source, one oscillator per voice, the voices summed by an
// adder into a shared sink. Also the voice allocation itself (note-on with stealing, note-off).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/connector.h"
#include "engine/midi_ring.h"
#include "engine/ug_container.h"
#include "engine/ug_notesource.h"
#include "engine/ug_unit_factory.h"
#include "engine/uplug.h"
#include "engine/usamp_block.h"
#include "engine/vl_audio_master.h"
#include "engine/voice.h"
#include "tests/engine/test_units.h"

namespace {

constexpr int kBlock = 64;
constexpr int kVoices = 16;

class bench_midi : public ug_base {
public:
    midi_output ring_;
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&ring_, "MIDI Out", DR_OUT, DT_MIDI, "0", "", 0, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<bench_midi>();
    }
    void open() override {
        ug_base::open();
        set_process_routine(&bench_midi::process_idle);
    }
};

// Each voice outputs the pitch of its note.
class bench_note_source : public ug_notesource {
public:
    float* pitch_out_ = nullptr;
    float pitch_ = 0.0f;
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        ug_notesource::describe_plugs(pins);
        pins.emplace_back(nullptr, "Pitch", DR_OUT, DT_AUDIO, "0", "", 0, "", &pitch_out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<bench_note_source>();
    }
    void note_on(int channel, int note, int velocity) override {
        ug_notesource::note_on(channel, note, velocity);
        pitch_ = static_cast<float>(note - 69) / 120.0f + 0.5f;
        get_plug(2)->TransmitState(clock(), ST_ONE_OFF);
    }
    void process_outputs(int offset, int count) override {
        for (int i = offset; i < offset + count; ++i) {
            pitch_out_[i] = pitch_;
        }
    }
};

class bench_osc : public ug_base {
public:
    float* in_ = nullptr;
    float* out_ = nullptr;
    float phase_ = 0.0f;
    bench_osc() { set_process_routine(&bench_osc::sub_process); }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Pitch", DR_IN, DT_AUDIO, "0", "", 0, "", &in_);
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<bench_osc>();
    }
    void open() override {
        ug_base::open();
        get_plug(1)->TransmitState(clock(), ST_RUN);
    }
    void sub_process(int offset, int count) {
        float phase = phase_;
        for (int i = offset; i < offset + count; ++i) {
            phase += in_[i] * 0.01f;
            phase -= std::floor(phase);
            out_[i] = phase;
        }
        phase_ = phase;
    }
};

using bench_adder = engine_test::test_adder;

class bench_sink : public ug_base {
public:
    float* in_ = nullptr;
    float sum_ = 0.0f;
    bench_sink() { set_process_routine(&bench_sink::sub_process); }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "In", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "", &in_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<bench_sink>();
    }
    bool can_sleep() const override { return false; }
    void sub_process(int offset, int count) {
        float sum = sum_;
        for (int i = offset; i < offset + count; ++i) {
            sum += in_[i];
        }
        sum_ = sum;
    }
};

class bench_factory : public ug_unit_factory {
public:
    std::unique_ptr<ug_base> create_unit(std::string_view type_name) override {
        if (type_name == kFloatAdderType) {
            return std::make_unique<bench_adder>();
        }
        return nullptr;
    }
};

// root: midi ──> [synth, 16 voices: note source ──> osc] ──> sink
class poly_patch {
public:
    bench_factory factory_;
    VlAudioMaster master_;
    std::unique_ptr<ug_container> root_;
    ug_container* synth_ = nullptr;
    bench_midi* midi_ = nullptr;
    bench_sink* sink_ = nullptr;

    poly_patch() {
        master_.SetHostBlockSize(kBlock);
        master_.SetUnitFactory(&factory_);
        root_ = std::make_unique<ug_container>();
        root_->set_audio_master(&master_);
        root_->create_plugs_from_pins();
        synth_ = add<ug_container>(*root_);
        synth_->set_polyphony_setting(kVoices);
        midi_ = add<bench_midi>(*root_);
        sink_ = add<bench_sink>(*root_);
        auto* source = add<bench_note_source>(*synth_);
        auto* osc = add<bench_osc>(*synth_);
        auto [midi_outer, midi_inner] = synth_->add_boundary_plug(DR_IN, DT_MIDI);
        auto [out_outer, out_inner] = synth_->add_boundary_plug(DR_OUT, DT_AUDIO);
        ug_base::connect_plugs(midi_->get_plug(0), midi_outer);
        ug_base::connect_plugs(midi_inner, source->get_plug(0));
        ug_base::connect_plugs(source->get_plug(2), osc->get_plug(0));
        ug_base::connect_plugs(osc->get_plug(1), out_inner);
        ug_base::connect_plugs(out_outer, sink_->get_plug(0));
        source->get_plug(1)->SetValueFromText("-1");
        root_->BuildEngine();
        master_.Start(*root_);
        master_.SetRunning(true);
    }
    template <class Unit>
    Unit* add(ug_container& box) {
        auto unit = std::make_unique<Unit>();
        unit->set_audio_master(&master_);
        unit->create_plugs_from_pins();
        return static_cast<Unit*>(box.adopt_unit(std::move(unit)));
    }
    void hold_every_voice() {
        for (int v = 0; v < kVoices; ++v) {
            midi_->ring_.push(master_.Clock() + v,
                              pack_midi(0x90, static_cast<uint8_t>(40 + v), 100));
        }
        master_.Process(kBlock);
    }
    std::vector<ug_base*> active_units() const {
        std::vector<ug_base*> units;
        for (ug_base* u = master_.FirstActiveUnit(); u; u = u->active_next()) {
            units.push_back(u);
        }
        return units;
    }
};

// A whole engine block with every voice sounding: the active-list walk, every unit's block
// routine and the event bookkeeping.
void BM_ContainerBlock(benchmark::State& state) {
    poly_patch patch;
    patch.hold_every_voice();
    for (auto _ : state) {
        patch.master_.Process(kBlock);
    }
    benchmark::DoNotOptimize(patch.sink_->sum_);
    state.counters["active_units"] = static_cast<double>(patch.master_.ActiveUnitCount());
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_ContainerBlock);

// The same units' process routines called directly: the work of the units themselves.
void BM_UnitsAlone(benchmark::State& state) {
    poly_patch patch;
    patch.hold_every_voice();
    const std::vector<ug_base*> units = patch.active_units();
    for (auto _ : state) {
        for (ug_base* unit : units) {
            (unit->*unit->current_process_routine())(0, kBlock);
        }
    }
    benchmark::DoNotOptimize(patch.sink_->sum_);
    state.counters["active_units"] = static_cast<double>(units.size());
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_UnitsAlone);

// A block that carries one note-on and one note-off through MIDI: reading the ring, voice
// allocation (stealing the oldest of 16 held notes), the note events and the state changes.
void BM_ContainerBlockWithNotes(benchmark::State& state) {
    poly_patch patch;
    patch.hold_every_voice();
    int note = 0;
    for (auto _ : state) {
        const sample_time t = patch.master_.Clock();
        patch.midi_->ring_.push(t + 3, pack_midi(0x90, static_cast<uint8_t>(20 + note), 100));
        patch.midi_->ring_.push(t + 40,
                                pack_midi(0x80, static_cast<uint8_t>(20 + (note + 97) % 100), 0));
        note = (note + 1) % 100;
        patch.master_.Process(kBlock);
    }
    benchmark::DoNotOptimize(patch.sink_->sum_);
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_ContainerBlockWithNotes);

// VoiceList::NoteOn alone with all 16 voices held: the scan from the top voice and the steal.
// The note event it queues is dropped again so that queues stay short.
void BM_NoteOnSteal(benchmark::State& state) {
    poly_patch patch;
    patch.hold_every_voice();
    sample_time t = patch.master_.Clock();
    int note = 0;
    for (auto _ : state) {
        const int v = patch.synth_->NoteOn(++t, 0, note, 100, -1);
        note = (note + 1) % 128;
        patch.synth_->voice_at(v)->note_source()->DeleteAllEvents();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NoteOnSteal);

// Note-on then note-off of the same note: allocation of a released voice and the search for
// the voice holding the note.
void BM_NoteOnNoteOff(benchmark::State& state) {
    poly_patch patch;
    sample_time t = patch.master_.Clock();
    int note = 0;
    for (auto _ : state) {
        const int v = patch.synth_->NoteOn(++t, 0, note, 100, -1);
        patch.synth_->NoteOff(++t, 0, note, 0);
        note = (note + 1) % 128;
        // A re-struck note hard-stops another voice too.
        for (int k = 0; k < patch.synth_->voice_count(); ++k) {
            patch.synth_->voice_at(k)->note_source()->DeleteAllEvents();
        }
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NoteOnNoteOff);

}  // namespace
