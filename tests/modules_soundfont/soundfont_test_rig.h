// Rigs for the SoundFont unit tests: an editor object that loads a bank and hands it to its
// units as the document side does, the oscillator wired to scripted Gate, Pitch and Velocity
// sources with recording sinks, and the player in a polyphonic container fed with MIDI.
#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/midi_ring.h"
#include "engine/ug_container.h"
#include "engine/ug_unit_factory.h"
#include "engine/voice.h"
#include "modules/scripted_source.h"
#include "modules/signal/soundfont/soundfont_bank.h"
#include "modules/signal/soundfont/soundfont_editor_link.h"
#include "modules/signal/soundfont/ug_osc_sf.h"
#include "modules/signal/soundfont/ug_sample_player2.h"
#include "modules/signal/ug_adder.h"
#include "modules_soundfont/sf2_builder.h"
#include "platform/riff_chunk_reader.h"

namespace sf_test {

// The document module of a SoundFont unit: holds the bank it loaded as one holder.
class sf_editor : public ug_module_link, public soundfont_editor_link {
public:
    sf_editor() {
        for (auto& entry : selections_) {
            entry = {255, 0, 0};
        }
    }
    ~sf_editor() override { drop(); }
    sf_editor(const sf_editor&) = delete;
    sf_editor& operator=(const sf_editor&) = delete;

    // Loads the bytes as a new bank; selects (bank, program) on the channels given.
    int load(const riff_test::bytes& file) {
        bytes_ = file;
        RiffMemoryInput input(bytes_);
        return adopt(input);
    }
    int load_file(const std::string& path) {
        auto input = RiffDiskInput::open(path);
        return input ? adopt(*input) : 1;
    }
    void select(int channel, int bank, int program) {
        bank_->SetChannelBank(channel, bank);
        bank_->SetChannelProgram(channel, program);
        selections_[static_cast<size_t>(channel)] = {static_cast<uint8_t>(program),
                                                     static_cast<uint8_t>(bank), 0};
    }
    void set_selection(int channel, int bank, int program) {
        selections_[static_cast<size_t>(channel)] = {static_cast<uint8_t>(program),
                                                     static_cast<uint8_t>(bank), 0};
    }
    void drop() {
        if (bank_) {
            bank_->Release();
            bank_ = nullptr;
        }
    }
    SoundfontBank* bank() const { return bank_; }

    // soundfont_editor_link
    SoundfontBank* soundfont_bank() const override { return bank_; }
    int soundfont_channel() const override { return channel_; }
    selection soundfont_selection(int channel) const override {
        return selections_[static_cast<size_t>(channel)];
    }

    // ug_module_link
    std::string_view unit_title() const override { return "Soundfont"; }
    ug_base* unit() const override { return unit_; }
    int document_plug_count() const override { return 0; }
    ug_document_plug document_plug(int) const override { return {}; }
    void request_gui_refresh() override { ++refreshes_; }

    ug_base* unit_ = nullptr;
    int channel_ = 0;
    int refreshes_ = 0;

private:
    int adopt(RiffInput& input) {
        drop();
        bank_ = new SoundfontBank;
        bank_->Acquire();
        const int result = bank_->LoadSf2(input);
        if (result != SoundfontBank::kLoaded) {
            drop();
        }
        return result;
    }
    riff_test::bytes bytes_;
    SoundfontBank* bank_ = nullptr;
    std::array<selection, 16> selections_{};
};

inline float volts(float v) {
    return v * 0.1f;
}
// The Pitch value of a MIDI key (1 V per octave, 5 V = key 69).
inline float pitch_of_key(int key) {
    return static_cast<float>(key - 69) / 120.0f + 0.5f;
}
// What a sample value plays as when the position falls on it exactly.
inline float played(int sample_value) {
    return static_cast<float>(sample_value) / 131072.0f;
}

// A list value changed at exact samples (feeds "Bank" and "Patch").
class enum_value_source : public ug_base {
public:
    int16_t value_ = 0;
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&value_, "Value", DR_OUT, DT_ENUM, "0", "", 0u, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<enum_value_source>();
    }
    void open() override {
        ug_base::open();
        set_process_routine(&enum_value_source::process_idle);
    }
    // Between blocks: the new value reaches the units it feeds at `time`.
    void set(sample_time time, int16_t value) {
        value_ = value;
        get_plug(0)->TransmitState(time, ST_ONE_OFF);
    }
};

// Gate, Pitch and Velocity sources -> ug_osc_sf -> sinks on both outputs.
class osc_rig {
public:
    explicit osc_rig(const riff_test::bytes& bank_file, int block = 64) : engine_(block) {
        EXPECT_EQ(editor_.load(bank_file), 0);
        build();
    }
    // A bank file on disk.
    explicit osc_rig(const std::string& bank_path, int block = 64) : engine_(block) {
        EXPECT_EQ(editor_.load_file(bank_path), 0);
        build();
    }
    void start() { engine_.start(); }
    void run(int samples) { engine_.run(samples); }

    sf_editor editor_;  // outlives the engine's units
    module_test::module_engine engine_;
    ug_osc_sf* osc_ = nullptr;
    module_test::scripted_source* gate_ = nullptr;
    module_test::scripted_source* pitch_ = nullptr;
    module_test::scripted_source* velocity_ = nullptr;
    module_test::sample_sink* left_ = nullptr;
    module_test::sample_sink* right_ = nullptr;

private:
    void build() {
        editor_.select(0, 0, 0);
        osc_ = engine_.add<ug_osc_sf>();
        osc_->set_module(&editor_);
        editor_.unit_ = osc_;
        gate_ = engine_.add<module_test::scripted_source>();
        pitch_ = engine_.add<module_test::scripted_source>();
        velocity_ = engine_.add<module_test::scripted_source>();
        engine_.wire(gate_, 0, osc_, ug_osc_sf::kGatePlug);
        engine_.wire(pitch_, 0, osc_, ug_osc_sf::kPitchPlug);
        engine_.wire(velocity_, 0, osc_, ug_osc_sf::kVelocityPlug);
        left_ = engine_.sink_of(osc_, ug_osc_sf::kLeftPlug);
        right_ = engine_.sink_of(osc_, ug_osc_sf::kRightPlug);
        pitch_->hold(0, 0.5f);
        velocity_->hold(0, 0.8f);
    }
};

inline uint32_t midi(int status, int data1, int data2) {
    return pack_midi(static_cast<uint8_t>(status), static_cast<uint8_t>(data1),
                     static_cast<uint8_t>(data2));
}

// Pushes messages onto its "MIDI Out" ring and wakes the readers, as a writer unit does.
class midi_writer : public ug_base {
public:
    midi_output ring_;
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&ring_, "MIDI Out", DR_OUT, DT_MIDI, "", "", 0u, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<midi_writer>();
    }
    void send(sample_time time, uint32_t message) {
        ring_.push(time, message);
        get_plug(0)->WakeDownstream();
    }
};

// Records its input from the engine's start (shared by the voices, so it hears their sum).
class audio_recorder : public ug_base {
public:
    float* in_ = nullptr;
    std::vector<float> samples_;
    audio_recorder() {
        samples_.reserve(1 << 17);
        set_process_routine(&audio_recorder::sub_process);
    }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "In", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "", &in_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<audio_recorder>();
    }
    bool can_sleep() const override { return false; }
    void sub_process(int offset, int count) {
        for (int i = 0; i < count && samples_.size() < samples_.capacity(); ++i) {
            samples_.push_back(in_[offset + i]);
        }
    }
};

// The inserted units the container asks for: adders that sum the voices.
class adder_factory : public ug_unit_factory {
public:
    std::unique_ptr<ug_base> create_unit(std::string_view type_name) override {
        if (type_name == kFloatAdderType) {
            return std::make_unique<ug_adder>();
        }
        return nullptr;
    }
};

// Built before the engine and gone after it: the units borrow the tables and the editor.
struct player_rig_parts {
    LookupTableRegistry tables_;
    sf_editor editor_;
    adder_factory factory_;
};

// root: MIDI -> [synth (polyphonic): Soundfont Player -> recorders (shared, summed)]
class player_rig : public player_rig_parts {
public:
    explicit player_rig(int polyphony, int block = 64) {
        master_.SetHostBlockSize(block);
        master_.SetUnitFactory(&factory_);
        master_.SetLookupTables(&tables_);
        master_.SetSampleRate(44100.0);
        root_ = std::make_unique<ug_container>();
        root_->set_audio_master(&master_);
        root_->create_plugs_from_pins();
        synth_ = add<ug_container>(*root_);
        synth_->set_polyphony_setting(polyphony);
        midi_ = add<midi_writer>(*root_);
        player_ = add<ug_sample_player2>(*synth_);
        player_->set_module(&editor_);
        editor_.unit_ = player_;
        left_ = add<audio_recorder>(*synth_);
        right_ = add<audio_recorder>(*synth_);
        auto [outer, inner] = synth_->add_boundary_plug(DR_IN, DT_MIDI);
        ug_base::connect_plugs(midi_->get_plug(0), outer);
        ug_base::connect_plugs(inner, player_->get_plug(ug_sample_player2::kMidiPlug));
        ug_base::connect_plugs(player_->get_plug(ug_sample_player2::kLeftPlug), left_->get_plug(0));
        ug_base::connect_plugs(player_->get_plug(ug_sample_player2::kRightPlug),
                               right_->get_plug(0));
    }
    ~player_rig() { root_.reset(); }
    player_rig(const player_rig&) = delete;
    player_rig& operator=(const player_rig&) = delete;

    template <class Unit>
    Unit* add(ug_container& box) {
        auto unit = std::make_unique<Unit>();
        unit->set_audio_master(&master_);
        unit->create_plugs_from_pins();
        return static_cast<Unit*>(box.adopt_unit(std::move(unit)));
    }
    void start() {
        root_->BuildEngine();
        master_.Start(*root_);
        master_.SetRunning(true);
    }
    void run(int samples, int host_block = 64) {
        const sample_time until = master_.Clock() + samples;
        while (master_.Clock() < until) {
            master_.Process(
                static_cast<int>(std::min<sample_time>(host_block, until - master_.Clock())));
        }
    }
    void note_on(sample_time t, int key, int velocity = 100, int channel = 0) {
        midi_->send(t, midi(0x90 | channel, key, velocity));
    }
    void note_off(sample_time t, int key, int channel = 0) {
        midi_->send(t, midi(0x80 | channel, key, 0));
    }
    void send(sample_time t, int status, int data1, int data2) {
        midi_->send(t, midi(status, data1, data2));
    }
    // The player of one voice.
    ug_sample_player2& voice_player(int voice) {
        for (const auto& unit : synth_->voice_at(voice)->units()) {
            if (auto* found = dynamic_cast<ug_sample_player2*>(unit.get())) {
                return *found;
            }
        }
        return *player_;
    }
    const std::vector<float>& left() const { return left_->samples_; }
    const std::vector<float>& right() const { return right_->samples_; }

    VlAudioMaster master_;
    std::unique_ptr<ug_container> root_;
    ug_container* synth_ = nullptr;
    midi_writer* midi_ = nullptr;
    ug_sample_player2* player_ = nullptr;
    audio_recorder* left_ = nullptr;
    audio_recorder* right_ = nullptr;
};

}  // namespace sf_test
