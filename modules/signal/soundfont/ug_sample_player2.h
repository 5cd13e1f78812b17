// "Soundfont Player": a MIDI-driven SoundFont voice. The patch-level unit takes the MIDI input
// (every channel the bank has enabled) and the container copies it per voice; each voice picks
// a zone of the shared bank by the note's channel, key and velocity, plays the zone's sample
// (mono or stereo, with its loops) at the key's pitch with pitch bend, under a linear volume
// envelope from the zone's generators, and frees its voice when the envelope ends.
// Audio thread; the bank is taken at open.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_notesource.h"
#include "modules/signal/soundfont/ug_soundfont_user.h"

class soundfont_editor_link;

class ug_sample_player2 : public ug_notesource, public ug_soundfont_user {
public:
    static constexpr int kMidiPlug = 0;
    static constexpr int kLeftPlug = 1;
    static constexpr int kRightPlug = 2;
    static constexpr int kBankPlug = 3;
    static constexpr int kPatchPlug = 4;

    enum Stage : int32_t { kAttack = 0, kDecay = 1, kSustain = 2, kRelease = 3, kIdle = 4 };
    static constexpr sample_time kNever = std::numeric_limits<sample_time>::max();
    // The release value of a hard stop: 2^(-9200 / 1200) s, about 4.9 ms.
    static constexpr float kHardStopRelease = -1.0f;

    ug_sample_player2();

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    void open() override;
    void on_ui_notify(int code, int value) override;
    void on_program_change(int channel, int program) override;
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    std::string_view unit_class_name() const override { return "ug_sample_player2"; }

    void on_midi_data(sample_time time, uint32_t message) override;
    void bank_select(int channel, int bank) override;
    void note_on(int channel, int note, int velocity) override;
    void note_off(int channel, int note, int velocity) override;
    void hard_stop(int channel, int note, int velocity) override;
    void pitch_bend(float bend) override;
    void on_channel_change() override;

    int32_t stage() const { return stage_; }
    float level() const { return level_; }
    float bend() const { return bend_; }
    // Envelope values v of time 2^((1200 v - 8000) / 1200) s, and the sustain value.
    float attack() const { return attack_; }
    float decay() const { return decay_; }
    float sustain() const { return sustain_; }
    float release() const { return release_; }
    // Samples of an envelope value at the engine's rate, at least 1.
    int64_t segment_samples(float value) const;

    void sub_process_silence(int start_offset, int sample_count);
    void sub_process_stopping(int start_offset, int sample_count);
    template <bool Stereo>
    void sub_process_play(int start_offset, int sample_count);

private:
    soundfont_editor_link* editor() const;
    ug_sample_player2* patch_level_unit();
    void set_patch_rom_flag(int32_t flag);
    void take_editor_bank();
    void compute_increment();
    void advance_envelope();
    void start_segment(float target, float value);
    void end_voice();
    void go_silent();
    template <bool Stereo>
    void apply_level(int start_offset, int sample_count);

    sample_time segment_end_ = kNever;
    float* left_ = nullptr;
    float* right_ = nullptr;
    float level_ = 0.0f;
    float slope_ = 0.0f;
    float bend_ = 0.0f;
    float attack_ = 0.0f;
    float decay_ = 0.4f;
    float sustain_ = 0.8f;
    float release_ = 0.3f;
    int32_t stage_ = kIdle;
    int16_t bank_value_ = 0;
    int16_t patch_value_ = 0;
    int key_ = 0;
    int note_channel_ = 0;
};
