// "Midi to CV": a played note becomes a voice's control voltages. The patch-level instance reads
// the MIDI of its channel, keeps a model of where the portamento glide stands and asks the
// container's voice list for a voice per note; every voice's copy turns the note events of its
// voice into "Gate" (1.0 high, rising 3 samples after the note-on), "Pitch" ((note - 69) / 120
// + 0.5 plus bend, gliding with portamento), "Velocity" (velocity / 127) and "Aftertouch"
// (pressure / 127). Mono mode plays every note on voice 0, with or without retriggering the
// gate. Audio thread while the engine runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/smart_output.h"
#include "engine/ug_notesource.h"

class ug_midi_to_cv : public ug_notesource {
public:
    // Pin positions (the first two are the note source's).
    static constexpr int kBendRangePlug = 2;
    static constexpr int kGatePlug = 3;
    static constexpr int kPitchPlug = 4;
    static constexpr int kVelocityPlug = 5;
    static constexpr int kAftertouchPlug = 6;
    static constexpr int kMonoModePlug = 7;
    static constexpr int kRetriggerPlug = 8;
    static constexpr int kPortamentoPlug = 9;

    // The gate follows a note event this many samples later.
    static constexpr int kGateDelaySamples = 3;
    // Every bend change slides over this fraction of a second (1 / 60 s).
    static constexpr float kBendSlidesPerSecond = 60.0f;

    ug_midi_to_cv();
    ~ug_midi_to_cv() override;

    // UET_GLIDE_START (parm1 start pitch, parm2 target pitch, as float bits) starts the voice's
    // glide; everything else goes to the note source.
    void handle_event(ug_event* event) override;
    std::unique_ptr<ug_base> create_instance() const override;
    // A suspended voice's outputs that were still counting cover one whole block again.
    void resume() override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // The note source's open, then the outputs are bound to their plugs.
    void open() override;
    std::string_view unit_class_name() const override { return "ug_midi_to_cv"; }

    // --- note source operations ---
    void process_outputs(int start_offset, int sample_count) override;
    void note_off(int channel, int note, int velocity) override;
    void hard_stop(int channel, int note, int velocity) override;
    void note_on(int channel, int note, int velocity) override;
    // Patch level: notes (with the glide model); every other channel message goes to the note
    // source's dispatcher.
    void on_midi_data(sample_time time, uint32_t message) override;
    void aftertouch(float pressure) override;
    void pitch_bend(float bend) override;

    // The pitch of a note in signal units: 1 V per octave, 5 V at note 69.
    static float note_pitch(int note);
    // How long a glide lasts for a "Portamento Time" value (signal units, 1.0 = 10 V).
    static float glide_seconds(float portamento);

    // --- state, for tests and neighbours ---
    int last_note() const { return last_note_; }
    float model_position() const { return model_position_; }
    float model_rate() const { return model_rate_; }
    float glide_current() const { return glide_current_; }
    float glide_rate() const { return glide_rate_; }
    float bend_current() const { return bend_current_; }
    float bend_rate() const { return bend_rate_; }
    const smart_output& gate_output() const { return gate_; }
    const smart_output& velocity_output() const { return velocity_; }
    const smart_output& aftertouch_output() const { return aftertouch_; }

private:
    bool mono() const { return voice_zero_mode_ != 0; }
    // Per-sample glide step from start to target with the current "Portamento Time".
    float glide_rate_per_sample(float start, float target) const;
    void start_voice_glide(float start, float target);
    // The queued call that brings the gate to its target.
    void apply_gate_target();
    // Writes Pitch while a glide or bend moves, in spans that end where one of them ends.
    void write_moving_pitch(int start_offset, int sample_count);
    void advance_model(int sample_count, bool& done);
    void start_model_glide();

    int16_t bend_range_ = 12;  // semitones
    int16_t retrigger_ = 1;
    float* pitch_samples_ = nullptr;
    float* portamento_samples_ = nullptr;

    smart_output gate_{smart_output::kJump, 4};
    smart_output velocity_{smart_output::kCubicRamp, 8};
    smart_output aftertouch_{smart_output::kLinearRamp, 4};
    // Samples of static Pitch still to write before it is left alone.
    int pitch_countdown_ = 0;

    float glide_target_ = 0.0f;
    float glide_rate_ = 0.0f;
    float glide_current_ = 0.0f;
    float bend_current_ = 0.0f;
    float bend_target_ = 0.0f;
    float bend_rate_ = 0.0f;
    float gate_target_ = 0.0f;
    // Steps until the glide and the bend arrive, counted once when each starts, so that where
    // a move ends does not depend on how the blocks were cut.
    int glide_steps_left_ = 0;
    int bend_steps_left_ = 0;

    // Patch level only: the newest note and where the portamento glide stands. The position
    // is worked out from the glide's start, for the same reason.
    int last_note_ = -1;
    float note_pitch_ = 0.0f;
    float model_rate_ = 0.0f;
    float model_position_ = 0.0f;
    float model_start_ = 0.0f;
    sample_time model_start_time_ = 0;
    float model_length_ = 0.0f;  // samples from the start to the arrival
};
