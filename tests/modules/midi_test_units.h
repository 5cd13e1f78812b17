// Units and rigs for the MIDI unit tests: a MIDI source that stamps messages the way the host's
// entry does, probes that record MIDI and audio per sample, a polyphonic envelope stand-in, a
// value source for list plugs, the factory that gives the engine the real inserted units, and a
// root container with a polyphonic "synth" container inside. Everything runs on a real audio
// master with the container's own building steps.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/connector.h"
#include "engine/midi_ring.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"
#include "engine/ug_unit_factory.h"
#include "engine/uplug.h"
#include "engine/usamp_block.h"
#include "engine/vl_audio_master.h"
#include "engine/voice.h"
#include "modules/control/ug_adder_midi.h"
#include "modules/control/ug_midi_to_cv.h"
#include "modules/control/ug_voice_monitor.h"
#include "modules/signal/ug_adder.h"

namespace midi_test {

inline uint32_t msg(int status, int data1 = 0, int data2 = 0) {
    return pack_midi(static_cast<uint8_t>(status), static_cast<uint8_t>(data1),
                     static_cast<uint8_t>(data2));
}

// Pushes messages onto its "MIDI Out" ring and wakes the readers, as a writer unit does.
class midi_source : public ug_base {
public:
    midi_output ring_;

    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&ring_, "MIDI Out", DR_OUT, DT_MIDI, "", "", 0u, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<midi_source>();
    }
    std::string_view unit_class_name() const override { return "midi_source"; }
    void send(sample_time time, uint32_t message) {
        ring_.push(time, message);
        get_plug(0)->WakeDownstream();
    }
};

// Records every message that reaches its "MIDI In" with the clock at which it was read.
class midi_probe : public ug_base {
public:
    struct received {
        sample_time time;
        uint32_t message;
        sample_time read_at;
    };
    midi_input reader_;
    std::vector<received> received_;

    midi_probe() { received_.reserve(4096); }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&reader_, "MIDI In", DR_IN, DT_MIDI, "0", "", 0u, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<midi_probe>();
    }
    std::string_view unit_class_name() const override { return "midi_probe"; }
    bool can_sleep() const override { return false; }
    void run_block(int count) override {
        while (!reader_.is_empty() && received_.size() < received_.capacity()) {
            const midi_msg m = reader_.next();
            received_.push_back({m.time, m.message, clock()});
        }
        ug_base::run_block(count);
    }
    std::vector<uint32_t> messages() const {
        std::vector<uint32_t> found;
        for (const received& r : received_) {
            found.push_back(r.message);
        }
        return found;
    }
};

// A list value that a test changes at exact samples (feeds list plugs such as "Mono Mode").
class enum_source : public ug_base {
public:
    int16_t value_ = 0;

    explicit enum_source(int16_t value = 0) : value_(value) {}
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&value_, "Value", DR_OUT, DT_ENUM, "0", "", 0u, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<enum_source>(value_);
    }
    std::string_view unit_class_name() const override { return "enum_source"; }
    void open() override {
        ug_base::open();
        set_process_routine(&enum_source::process_idle);
    }
    void set(sample_time time, int16_t value) {
        value_ = value;
        get_plug(0)->TransmitState(time, ST_ONE_OFF);
    }
};

// Holds one audio value from the start (a "Portamento Time" setting, for example).
class level_source : public ug_base {
public:
    float* out_ = nullptr;
    float level_;

    explicit level_source(float level = 0.0f) : level_(level) {}
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0u, "", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<level_source>(level_);
    }
    std::string_view unit_class_name() const override { return "level_source"; }
    void open() override {
        ug_base::open();
        get_plug(0)->sample_block()->FillAll(level_);
        get_plug(0)->TransmitState(clock(), ST_ONE_OFF);
        set_process_routine(&level_source::process_idle);
    }
};

// Per voice (its inputs are polyphonic): records the four outputs of a MIDI to CV unit, one
// entry per sample from the engine's start, and the stream states its inputs were told.
class cv_probe : public ug_base {
public:
    static constexpr int kInputs = 4;  // Gate, Pitch, Velocity, Aftertouch
    struct told {
        sample_time time;
        int input;
        state_type state;
    };
    float* in_[kInputs] = {};
    std::vector<float> samples_[kInputs];
    std::vector<told> states_;
    sample_time first_clock_ = -1;

    cv_probe() {
        for (auto& s : samples_) {
            s.reserve(1 << 15);
        }
        states_.reserve(1024);
        set_process_routine(&cv_probe::sub_process);
    }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        static const char* const names[kInputs] = {"Gate", "Pitch", "Velocity", "Aftertouch"};
        for (int i = 0; i < kInputs; ++i) {
            pins.emplace_back(nullptr, names[i], DR_IN, DT_AUDIO, "0", "", 0u, "", &in_[i]);
        }
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<cv_probe>();
    }
    std::string_view unit_class_name() const override { return "cv_probe"; }
    bool can_sleep() const override { return false; }
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override {
        if (states_.size() < states_.capacity()) {
            states_.push_back({time, index_of_plug(wire->to), state});
        }
    }
    void sub_process(int offset, int count) {
        if (first_clock_ < 0) {
            first_clock_ = clock();
        }
        for (int k = 0; k < kInputs; ++k) {
            for (int i = 0; i < count && samples_[k].size() < samples_[k].capacity(); ++i) {
                samples_[k].push_back(in_[k][offset + i]);
            }
        }
    }
    float gate(sample_time t) const { return at(0, t); }
    float pitch(sample_time t) const { return at(1, t); }
    float velocity(sample_time t) const { return at(2, t); }
    float aftertouch(sample_time t) const { return at(3, t); }
    float at(int input, sample_time t) const {
        return samples_[input].at(static_cast<size_t>(t - first_clock_));
    }
    // The samples at which the input changes value (the first sample of each new value).
    std::vector<std::pair<sample_time, float>> edges(int input) const {
        std::vector<std::pair<sample_time, float>> found;
        const std::vector<float>& s = samples_[input];
        for (size_t i = 1; i < s.size(); ++i) {
            if (s[i] != s[i - 1]) {
                found.emplace_back(static_cast<sample_time>(i) + first_clock_, s[i]);
            }
        }
        return found;
    }
    std::vector<told> states_of(int input) const {
        std::vector<told> found;
        for (const told& t : states_) {
            if (t.input == input) {
                found.push_back(t);
            }
        }
        return found;
    }
};

// A shared audio recorder (its input is not polyphonic); optionally a display unit.
class audio_probe : public ug_base {
public:
    float* in_ = nullptr;
    std::vector<float> samples_;

    explicit audio_probe(bool display = false) {
        samples_.reserve(1 << 15);
        set_flag(UGF_DISPLAY_ONLY, display);
        set_process_routine(&audio_probe::sub_process);
    }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "In", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "", &in_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<audio_probe>(has_flag(UGF_DISPLAY_ONLY));
    }
    std::string_view unit_class_name() const override { return "audio_probe"; }
    bool can_sleep() const override { return false; }
    void sub_process(int offset, int count) {
        for (int i = 0; i < count && samples_.size() < samples_.capacity(); ++i) {
            samples_.push_back(in_[offset + i]);
        }
    }
};

// An envelope stand-in, copied per voice: streams its gate's level while the gate is high and
// for `tail` samples after it falls, then holds 0 (announced ST_ONE_OFF at that sample).
class release_env : public ug_base {
public:
    float* gate_ = nullptr;
    float* out_ = nullptr;
    int tail_;
    bool gate_high_ = false;
    bool streaming_ = false;
    int decay_left_ = 0;
    float level_ = 0.0f;
    sample_time quiet_since_ = -1;

    explicit release_env(int tail) : tail_(tail) { set_process_routine(&release_env::sub_hold); }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Gate", DR_IN, DT_AUDIO, "0", "", 0u, "", &gate_);
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0u, "", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<release_env>(tail_);
    }
    std::string_view unit_class_name() const override { return "release_env"; }
    void on_plug_state_change(sample_time time, connector*, state_type) override {
        const float gate = get_plug(0)->CurrentValue();
        if (gate > 0.0f) {
            level_ = gate;
            gate_high_ = true;
            streaming_ = true;
            set_process_routine(&release_env::sub_stream);
            get_plug(1)->TransmitState(time, ST_RUN);
        } else if (gate_high_) {
            gate_high_ = false;
            decay_left_ = tail_;
        }
    }
    void sub_stream(int offset, int count) {
        for (int i = 0; i < count; ++i) {
            if (!gate_high_ && decay_left_ == 0) {
                std::fill_n(out_ + offset + i, count - i, 0.0f);
                quiet_since_ = clock() + i;
                streaming_ = false;
                get_plug(1)->TransmitState(quiet_since_, ST_ONE_OFF);
                reset_sleep_countdown();
                set_process_routine(&release_env::sub_hold);
                return;
            }
            out_[offset + i] =
                gate_high_ ? level_ : level_ * static_cast<float>(decay_left_) / tail_;
            if (!gate_high_) {
                --decay_left_;
            }
        }
    }
    void sub_hold(int offset, int count) {
        std::fill_n(out_ + offset, count, 0.0f);
        count_down_static(count);
    }
};

// The engine's inserted units, as the module registry makes them.
class module_factory : public ug_unit_factory {
public:
    std::map<std::string, int, std::less<>> made_;

    std::unique_ptr<ug_base> create_unit(std::string_view type_name) override {
        std::unique_ptr<ug_base> unit;
        if (type_name == kFloatAdderType) {
            unit = std::make_unique<ug_adder>();
        } else if (type_name == kMidiAdderType) {
            unit = std::make_unique<ug_adder_midi>();
        } else if (type_name == kVoiceMonitorType) {
            unit = std::make_unique<ug_voice_monitor>();
        }
        if (unit) {
            ++made_[std::string(type_name)];
        }
        return unit;
    }
    int made(std::string_view type_name) const {
        const auto found = made_.find(type_name);
        return found == made_.end() ? 0 : found->second;
    }
};

inline connector* wire(ug_base* from, int out, ug_base* to, int in) {
    return ug_base::connect_plugs(from->get_plug(out), to->get_plug(in));
}
inline connector* wire(UPlug* from, UPlug* to) {
    return ug_base::connect_plugs(from, to);
}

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

// A root container whose inserted units come from module_factory.
class engine_rig {
public:
    module_factory factory_;
    VlAudioMaster master_;
    std::unique_ptr<ug_container> root_;

    explicit engine_rig(int block) {
        master_.SetHostBlockSize(block);
        master_.SetUnitFactory(&factory_);
        root_ = std::make_unique<ug_container>();
        root_->set_audio_master(&master_);
        root_->create_plugs_from_pins();
    }
    ~engine_rig() { root_.reset(); }
    engine_rig(const engine_rig&) = delete;
    engine_rig& operator=(const engine_rig&) = delete;

    template <class Unit, class... Args>
    Unit* add(ug_container& box, Args&&... args) {
        auto unit = std::make_unique<Unit>(std::forward<Args>(args)...);
        unit->set_audio_master(&master_);
        unit->create_plugs_from_pins();
        return static_cast<Unit*>(box.adopt_unit(std::move(unit)));
    }
    void start() {
        root_->BuildEngine();
        master_.Start(*root_);
        master_.SetRunning(true);
    }
    // Host blocks of `host_block` samples until the clock reaches `time`.
    void run_until(sample_time time, int host_block) {
        while (master_.Clock() < time) {
            master_.Process(
                static_cast<int>(std::min<sample_time>(host_block, time - master_.Clock())));
        }
    }
};

// root: MIDI ──> [synth: Midi to CV ──(Gate, Pitch, Velocity, Aftertouch)──> cv_probe]
// The probe is per voice, so every voice's outputs are recorded and no audio leaves the synth.
class cv_rig : public engine_rig {
public:
    ug_container* synth_ = nullptr;
    midi_source* midi_ = nullptr;
    ug_midi_to_cv* cv_ = nullptr;
    cv_probe* probe_ = nullptr;

    explicit cv_rig(int polyphony, int block = 64) : engine_rig(block) {
        synth_ = add<ug_container>(*root_);
        synth_->set_polyphony_setting(polyphony);
        midi_ = add<midi_source>(*root_);
        cv_ = add<ug_midi_to_cv>(*synth_);
        probe_ = add<cv_probe>(*synth_);
        auto [outer, inner] = synth_->add_boundary_plug(DR_IN, DT_MIDI);
        wire(midi_->get_plug(0), outer);
        wire(inner, cv_->get_plug(ug_midi_to_cv::kMidiInPlug));
        for (int k = 0; k < cv_probe::kInputs; ++k) {
            wire(cv_, ug_midi_to_cv::kGatePlug + k, probe_, k);
        }
    }
    // A list setting of the unit fed by a value source, as a project's stored value would be.
    enum_source* setting(int plug, int16_t value) {
        auto* source = add<enum_source>(*synth_, value);
        wire(source, 0, cv_, plug);
        return source;
    }
    level_source* portamento(float volts) {
        auto* source = add<level_source>(*synth_, volts * 0.1f);
        wire(source, 0, cv_, ug_midi_to_cv::kPortamentoPlug);
        return source;
    }
    void note_on(sample_time t, int note, int velocity = 100, int channel = 0) {
        midi_->send(t, msg(0x90 | channel, note, velocity));
    }
    void note_off(sample_time t, int note, int channel = 0) {
        midi_->send(t, msg(0x80 | channel, note, 0));
    }
    Voice& voice(int index) { return *synth_->voice_at(index); }
    cv_probe& probe(int voice_index) { return *unit_in<cv_probe>(voice(voice_index)); }
    ug_midi_to_cv& unit(int voice_index) { return *unit_in<ug_midi_to_cv>(voice(voice_index)); }
};

}  // namespace midi_test
