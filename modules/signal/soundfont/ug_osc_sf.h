// "Soundfont Oscillator": a gate rising above 0 V picks a zone of the shared SoundFont bank by
// the key nearest the pitch and by velocity, and plays its sample, mono or stereo, at the pitch
// given in volts (1 V per octave). The bank comes from the module's editor object; bank and
// program changes arrive from the panel (notifications) or from the "Bank" and "Patch" plugs.
// Outputs announce ST_RUN at a note start and ST_STOP at its end; while silent the unit writes
// zeros and sleeps. Audio thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"
#include "modules/signal/soundfont/ug_soundfont_user.h"

class soundfont_editor_link;

class ug_osc_sf : public ug_base, public ug_soundfont_user {
public:
    static constexpr int kUnusedPlug = 0;
    static constexpr int kBankPlug = 1;
    static constexpr int kPatchPlug = 2;
    static constexpr int kGatePlug = 3;
    static constexpr int kPitchPlug = 4;
    static constexpr int kVelocityPlug = 5;
    static constexpr int kLeftPlug = 6;
    static constexpr int kRightPlug = 7;
    // The channel the oscillator plays.
    static constexpr int kChannel = 0;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    void open() override;
    void on_ui_notify(int code, int value) override;
    void on_program_change(int channel, int program) override;
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    std::string_view unit_class_name() const override { return "ug_osc_sf"; }

    // Starts a note at the unit's clock (pitch and velocity in signal units, 1.0 = 10 V).
    void start_note(float pitch, float velocity);
    bool playing() const { return playing_; }
    bool gate_high() const { return gate_high_; }
    float pitch_reference() const { return pitch_reference_; }
    // The step for a pitch, relative to the pitch at which the sample plays at its own rate.
    uint32_t increment_for(float pitch) const;

    void sub_process_silence(int start_offset, int sample_count);
    void sub_process_gate(int start_offset, int sample_count);
    template <bool Stereo, bool PitchStreams>
    void sub_process_play(int start_offset, int sample_count);

private:
    soundfont_editor_link* editor() const;
    ug_osc_sf* patch_level_unit();
    void take_editor_bank();
    void stop_note(sample_time time);
    void restart_note();
    void choose_routine();
    void gate_change(float gate);
    void set_patch_rom_flag(int32_t flag);

    bool gate_high_ = false;
    float* left_ = nullptr;
    float* right_ = nullptr;
    float* gate_ = nullptr;
    float* pitch_ = nullptr;
    float* velocity_ = nullptr;
    process_routine inner_ = nullptr;
    float pitch_reference_ = 0.5f;
    std::string file_name_;
    int16_t bank_value_ = 0;
    int16_t patch_value_ = 0;
    bool playing_ = false;
};
