// Units and a headless rig for the container, voice and note-source tests: a root container
// holding a polyphonic container ("synth") whose note source plays test oscillators, MIDI
// coming from outside the synth and the voices summed into a shared recorder outside it.
// Everything is built through the container's own building steps and run by a real audio
// master; the units the engine inserts come from a test factory.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/connector.h"
#include "engine/engine_host.h"
#include "engine/midi_ring.h"
#include "engine/ug_container.h"
#include "engine/ug_notesource.h"
#include "engine/ug_unit_factory.h"
#include "engine/ug_voice_watcher.h"
#include "engine/uplug.h"
#include "engine/usamp_block.h"
#include "engine/vl_audio_master.h"
#include "engine/voice.h"
#include "test_units.h"

namespace container_test {

using engine_test::test_adder;
using engine_test::test_float_inputs;
using engine_test::test_midi_source;

// What a note source was told, by which voice's note source and when.
struct note_event {
    int voice;
    sample_time time;
    int32_t type;  // UET_NOTE_ON, UET_NOTE_OFF, UET_HARD_STOP, UET_PITCH_BEND, UET_AFTERTOUCH,
                   // UET_PROG_CHANGE (program change), 100 bank select, 101 channel change
    int channel;
    int note;
    int velocity;
    float value;  // bend -1..1, pressure 0..1
};
inline constexpr int32_t kBankSelectLogged = 100;
inline constexpr int32_t kChannelChangeLogged = 101;

class note_log {
public:
    note_log() { events_.reserve(1 << 14); }
    void add(const note_event& e) {
        if (events_.size() < events_.capacity()) {
            events_.push_back(e);
        }
    }
    // In time order (units run one after the other within a block, so the log is not).
    std::vector<note_event> of_type(int32_t type) const {
        std::vector<note_event> found;
        for (const note_event& e : events_) {
            if (e.type == type) {
                found.push_back(e);
            }
        }
        std::stable_sort(found.begin(), found.end(),
                         [](const note_event& a, const note_event& b) { return a.time < b.time; });
        return found;
    }
    const std::vector<note_event>& all() const { return events_; }
    void clear() { events_.clear(); }

private:
    std::vector<note_event> events_;
};

// A note source whose voices output "Pitch" ((note - 69) / 120 + 0.5 while a note has started)
// and "Gate" (velocity / 127 while held, 0 after the note-off), and log what they are told.
class test_voice_source : public ug_notesource {
public:
    float* pitch_out_ = nullptr;
    float* gate_out_ = nullptr;
    float pitch_ = 0.0f;
    float gate_ = 0.0f;
    note_log* log_;

    explicit test_voice_source(note_log* log) : log_(log) {}
    static float pitch_of(int note) { return static_cast<float>(note - 69) / 120.0f + 0.5f; }

    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        ug_notesource::describe_plugs(pins);
        pins.emplace_back(nullptr, "Pitch", DR_OUT, DT_AUDIO, "0", "", 0, "", &pitch_out_);
        pins.emplace_back(nullptr, "Gate", DR_OUT, DT_AUDIO, "0", "", 0, "", &gate_out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_voice_source>(log_);
    }
    std::string_view unit_class_name() const override { return "test_voice_source"; }
    void set_mono(bool on) { voice_zero_mode_ = on ? 1 : 0; }

    void note_on(int channel, int note, int velocity) override {
        ug_notesource::note_on(channel, note, velocity);
        record(UET_NOTE_ON, channel, note, velocity, 0.0f);
        pitch_ = pitch_of(note);
        gate_ = static_cast<float>(velocity) / 127.0f;
        announce();
    }
    void note_off(int channel, int note, int velocity) override {
        record(UET_NOTE_OFF, channel, note, velocity, 0.0f);
        gate_ = 0.0f;
        announce();
    }
    void hard_stop(int channel, int note, int velocity) override {
        record(UET_HARD_STOP, channel, note, velocity, 0.0f);
        gate_ = 0.0f;
        announce();
    }
    void pitch_bend(float bend) override { record(UET_PITCH_BEND, current_channel(), -1, 0, bend); }
    void aftertouch(float pressure) override {
        record(UET_AFTERTOUCH, current_channel(), -1, 0, pressure);
    }
    void bank_select(int channel, int bank) override {
        record(kBankSelectLogged, channel, bank, 0, 0.0f);
    }
    void on_program_change(int channel, int program) override {
        record(UET_PROG_CHANGE, channel, program, 0, 0.0f);
    }
    void on_channel_change() override { record(kChannelChangeLogged, channel(), -1, 0, 0.0f); }
    void process_outputs(int offset, int count) override {
        std::fill_n(pitch_out_ + offset, count, pitch_);
        std::fill_n(gate_out_ + offset, count, gate_);
    }

private:
    void record(int32_t type, int channel, int note, int velocity, float value) {
        log_->add({voice_id(), clock(), type, channel, note, velocity, value});
    }
    void announce() {
        get_plug(2)->TransmitState(clock(), ST_ONE_OFF);
        get_plug(3)->TransmitState(clock(), ST_ONE_OFF);
    }
};

// A sawtooth whose phase advances by its input every sample: out = frac(sum of inputs).
class test_osc : public ug_base {
public:
    float* in_ = nullptr;
    float* out_ = nullptr;
    float phase_ = 0.0f;

    test_osc() { set_process_routine(&test_osc::sub_process); }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Pitch", DR_IN, DT_AUDIO, "0", "", 0, "", &in_);
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_osc>();
    }
    std::string_view unit_class_name() const override { return "test_osc"; }
    void open() override {
        ug_base::open();
        get_plug(1)->TransmitState(clock(), ST_RUN);
    }
    static float step(float phase, float in) {
        phase += in;
        return phase - std::floor(phase);
    }
    void sub_process(int offset, int count) {
        float phase = phase_;
        for (int i = offset; i < offset + count; ++i) {
            phase = step(phase, in_[i]);
            out_[i] = phase;
        }
        phase_ = phase;
    }
};

// A shared unit (its input is not polyphonic) that records every sample it reads.
class test_sink : public ug_base {
public:
    float* in_ = nullptr;
    std::vector<float> samples_;

    test_sink() {
        samples_.reserve(1 << 16);
        set_process_routine(&test_sink::sub_process);
    }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "In", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "", &in_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_sink>();
    }
    std::string_view unit_class_name() const override { return "test_sink"; }
    bool can_sleep() const override { return false; }
    void sub_process(int offset, int count) {
        for (int i = offset; i < offset + count && samples_.size() < samples_.capacity(); ++i) {
            samples_.push_back(in_[i]);
        }
    }
    // The source unit of the input's first wire.
    ug_base* source_unit() const {
        const UPlug* in = get_plug(0);
        return in->IsConnected() ? in->connectors().front()->from->owner() : nullptr;
    }
};

// Watches one voice: once the voice is released, at least 30 samples ago, and no watched output
// streams, it asks the voice's note source to suspend the voice.
class test_voice_monitor : public ug_base, public ug_voice_watcher {
public:
    static constexpr sample_time kQuietSamples = 30;
    float* out_ = nullptr;
    test_float_inputs inputs_;
    Voice* watched_ = nullptr;
    bool requested_ = false;
    int requests_ = 0;

    test_voice_monitor() { set_process_routine(&test_voice_monitor::sub_process); }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "", &out_);
        pins.emplace_back(&inputs_, "In", DR_IN, DT_AUDIO, "0", "", IO_INPUT_ARRAY, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_voice_monitor>();
    }
    std::string_view unit_class_name() const override { return "test_voice_monitor"; }
    void watch_voice(Voice* voice) override { watched_ = voice; }
    void on_plug_state_change(sample_time, connector* wire, state_type state) override {
        inputs_.SetState(wire, state);
    }
    void sub_process(int, int) {
        if (!watched_ || watched_->is_held()) {
            requested_ = false;
            return;
        }
        if (requested_ || watched_->is_suspended() || inputs_.CombinedState() == ST_RUN ||
            clock() - watched_->release_time() <= kQuietSamples || !watched_->note_source()) {
            return;
        }
        requested_ = true;
        ++requests_;
        watched_->note_source()->queue_event(clock(), UET_SUSPEND, 0, 0,
                                             reinterpret_cast<intptr_t>(watched_));
    }
};

// Makes the units the engine inserts, by type name, and counts them.
class test_factory : public ug_unit_factory {
public:
    using maker = std::function<std::unique_ptr<ug_base>()>;
    std::map<std::string, maker, std::less<>> makers_;
    std::map<std::string, int, std::less<>> made_;

    test_factory() {
        makers_[std::string(kFloatAdderType)] = [] { return std::make_unique<test_adder>(); };
        makers_[std::string(kVoiceMonitorType)] = [] {
            return std::make_unique<test_voice_monitor>();
        };
    }
    std::unique_ptr<ug_base> create_unit(std::string_view type_name) override {
        const auto found = makers_.find(type_name);
        if (found == makers_.end()) {
            return nullptr;
        }
        ++made_[std::string(type_name)];
        return found->second();
    }
    int made(std::string_view type_name) const {
        const auto found = made_.find(type_name);
        return found == made_.end() ? 0 : found->second;
    }
};

// Keeps the messages units posted (the engine shows them on the GUI side, at Idle).
class test_host : public VlEngineHost {
public:
    std::vector<std::string> messages_;
    void show_user_message(std::string_view text) override { messages_.emplace_back(text); }
};

// Finds the units of one class in a voice.
template <class Unit>
std::vector<Unit*> units_in(const Voice& voice) {
    std::vector<Unit*> found;
    for (const auto& unit : voice.units()) {
        if (auto* typed = dynamic_cast<Unit*>(unit.get())) {
            found.push_back(typed);
        }
    }
    return found;
}

template <class Unit>
Unit* unit_in(const Voice& voice) {
    const std::vector<Unit*> found = units_in<Unit>(voice);
    return found.empty() ? nullptr : found.front();
}

inline connector* wire(ug_base* from, int out, ug_base* to, int in) {
    return ug_base::connect_plugs(from->get_plug(out), to->get_plug(in));
}
inline connector* wire(UPlug* from, UPlug* to) {
    return ug_base::connect_plugs(from, to);
}

// A root container with one unit-making helper; tests add what they need and call start().
class engine_rig {
public:
    static constexpr int kBlock = 64;
    test_host host_;
    test_factory factory_;
    VlAudioMaster master_{&host_};
    std::unique_ptr<ug_container> root_;

    explicit engine_rig(int block = kBlock) {
        master_.SetHostBlockSize(block);
        master_.SetUnitFactory(&factory_);
        root_ = std::make_unique<ug_container>();
        root_->set_audio_master(&master_);
        root_->create_plugs_from_pins();
    }
    ~engine_rig() { root_.reset(); }

    template <class Unit, class... Args>
    Unit* add(ug_container& box, Args&&... args) {
        auto unit = std::make_unique<Unit>(std::forward<Args>(args)...);
        unit->set_audio_master(&master_);
        unit->create_plugs_from_pins();
        return static_cast<Unit*>(box.adopt_unit(std::move(unit)));
    }
    // Builds the engine (boundaries, polyphony, order, voices) and starts it.
    void start() {
        root_->BuildEngine();
        master_.Start(*root_);
        master_.SetRunning(true);
    }
    void run(int samples) { master_.Process(samples); }
    std::vector<std::string> messages() {
        master_.Idle();
        return host_.messages_;
    }
};

// The usual polyphonic patch:
//   root: midi ──> [synth: note source ──Pitch──> osc] ──> sink
// MIDI enters the synth through a boundary plug; the oscillators leave it through another.
class poly_rig : public engine_rig {
public:
    note_log log_;
    ug_container* synth_ = nullptr;
    test_midi_source* midi_ = nullptr;
    test_voice_source* source_ = nullptr;
    test_osc* osc_ = nullptr;
    test_sink* sink_ = nullptr;

    // channel_text: the note source's "Channel" value ("-1" every channel).
    explicit poly_rig(int polyphony, const char* channel_text = "-1", int block = kBlock)
        : engine_rig(block) {
        synth_ = add<ug_container>(*root_);
        synth_->set_polyphony_setting(polyphony);
        midi_ = add<test_midi_source>(*root_);
        sink_ = add<test_sink>(*root_);
        source_ = add<test_voice_source>(*synth_, &log_);
        osc_ = add<test_osc>(*synth_);

        auto [midi_outer, midi_inner] = synth_->add_boundary_plug(DR_IN, DT_MIDI);
        auto [audio_outer, audio_inner] = synth_->add_boundary_plug(DR_OUT, DT_AUDIO);
        wire(midi_->get_plug(0), midi_outer);
        wire(midi_inner, source_->get_plug(ug_notesource::kMidiInPlug));
        wire(source_, 2, osc_, 0);
        wire(osc_->get_plug(1), audio_inner);
        wire(audio_outer, sink_->get_plug(0));
        source_->get_plug(ug_notesource::kChannelPlug)->SetValueFromText(channel_text);
    }

    // A MIDI message at a clock (status with its channel, two data bytes).
    void midi(sample_time time, int status, int data1, int data2 = 0) {
        midi_->ring_.push(time, pack_midi(static_cast<uint8_t>(status), static_cast<uint8_t>(data1),
                                          static_cast<uint8_t>(data2)));
    }
    void note_on(sample_time time, int note, int velocity = 100, int channel = 0) {
        midi(time, 0x90 | channel, note, velocity);
    }
    void note_off(sample_time time, int note, int channel = 0) {
        midi(time, 0x80 | channel, note, 0);
    }
    // Runs whole engine blocks until the clock passes the time.
    void run_past(sample_time time) {
        while (master_.Clock() <= time) {
            run(kBlock);
        }
    }
    Voice& voice(int index) { return *synth_->voice_at(index); }
    // The voice that holds (channel, note), -1 when none.
    int voice_holding(int note, int channel = 0) const {
        return synth_->FindHeldVoice(channel, note);
    }
};

}  // namespace container_test
