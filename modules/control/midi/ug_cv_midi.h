// "Trigger to MIDI": watches a gate voltage and sends a note-on when it rises and a note-off
// when it falls, stamped at the edge's sample. The note comes from the "Pitch" voltage (1 V per
// octave or 1 V per kHz) and the velocity from the "Velocity" voltage, both read at the rising
// edge; a note-off always repeats the note of the last note-on. Audio thread while running.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/midi_ring.h"
#include "engine/ug_base.h"

class ug_cv_midi : public ug_base {
public:
    static constexpr int kGatePlug = 0;
    static constexpr int kPitchPlug = 1;
    static constexpr int kVelocityPlug = 2;
    static constexpr int kChannelPlug = 3;
    static constexpr int kMidiDataPlug = 4;
    static constexpr int kFreqScalePlug = 5;

    // "Freq Scale" values.
    static constexpr int kVoltPerOctave = 0;
    static constexpr int kVoltPerKhz = 1;

    ug_cv_midi();
    ~ug_cv_midi() override;

    std::unique_ptr<ug_base> create_instance() const override;
    // A streaming "Gate" is scanned for edges sample by sample; a static one is looked at once.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    std::string_view unit_class_name() const override { return "ug_cv_midi"; }

    // The note for a "Pitch" value (signal units, 1.0 = 10 V) in a "Freq Scale" mode, 0..127.
    static int note_for_pitch(float pitch, int freq_scale);
    // The velocity for a "Velocity" value, 1..127.
    static int velocity_for_level(float level);

    bool gate_high() const { return gate_state_; }
    int last_note() const { return last_note_; }

private:
    void sub_process_edges(int start_offset, int sample_count);
    // Looks at the gate sample at `offset` of the block buffers (time `time`) and sends the
    // note-on or note-off when its level differs from the one last seen.
    void note_step(int offset, sample_time time);

    float* gate_samples_ = nullptr;
    float* pitch_samples_ = nullptr;
    float* velocity_samples_ = nullptr;
    midi_output midi_out_;
    bool gate_state_ = false;
    int16_t channel_ = 0;
    int last_note_ = 0;
    int16_t freq_scale_ = kVoltPerOctave;
};
