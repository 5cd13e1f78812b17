// Base of the units that turn MIDI notes into voices (MIDI to CV, drum trigger, sample
// players). One per container voice: the patch-level instance reads the MIDI input, interprets
// channel messages (notes, sustain pedals, pitch bend and its range, channel pressure, program
// and bank changes, all notes off) and drives the container's voice list, which sends the note
// events to the note source of the chosen voice. Subclasses say what a note means for a voice.
// Audio thread while the engine runs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/midi_ring.h"
#include "engine/ug_base.h"

class VoiceList;

class ug_notesource : public ug_base {
public:
    static constexpr int kMidiChannels = 16;
    // The "Channel" plug's list: -1 every channel, 0-15 one.
    static constexpr const char* kChannelList = "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
    static constexpr int kMidiInPlug = 0;
    static constexpr int kChannelPlug = 1;
    static constexpr float kDefaultBendRangeSemitones = 2.0f;

    // One MIDI channel's pitch bend: the wheel position -1..1 and its range in semitones.
    struct bend_entry {
        float bend = 0.0f;
        float range = kDefaultBendRangeSemitones;
    };

    ug_notesource();
    ~ug_notesource() override;

    // UET_SUSPEND suspends the voice in parm3; UET_MIDI goes to on_midi_data; note events to
    // note_on, note_off, hard_stop (parm1 channel, parm2 note, parm3 velocity); pitch bend and
    // pressure are scaled to -1..1 and 0..1.
    void handle_event(ug_event* event) override;
    // The patch-level instance turns the waiting MIDI of its channel into events first.
    void run_block(int sample_count) override;
    // A changed "Channel" on the patch-level instance turns the notes that sound off, then
    // on_channel_change.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // A copy runs just after the patch-level instance and shares its pitch-bend table.
    void open() override;
    void close() override;
    std::unique_ptr<ug_base> clone(CUGLookupList& lookup) override;
    // The "Notesource" module is a plain note source: it takes notes and drives the voices of
    // its container without outputs of its own. Every subclass makes copies of its own class.
    std::unique_ptr<ug_base> create_instance() const override;
    std::string_view unit_class_name() const override { return "ug_notesource"; }

    // --- operations of note sources, in slot order ---
    // True: voices are copies of voice 0, one per note. The drum trigger answers false.
    virtual bool uses_voice_allocation() const { return true; }
    // The per-voice output routine.
    virtual void process_outputs(int start_offset, int sample_count);
    virtual void reserved_operation(int, int) {}
    virtual void on_channel_change() {}
    virtual void bank_select(int channel, int bank);
    virtual void note_off(int channel, int note, int velocity);
    virtual void hard_stop(int channel, int note, int velocity);
    // Stores the current channel and note.
    virtual void note_on(int channel, int note, int velocity);
    // The channel-message dispatcher of the patch-level instance.
    virtual void on_midi_data(sample_time time, uint32_t message);
    virtual void aftertouch(float pressure);
    virtual void pitch_bend(float bend);
    // Called by the container's polyphony analysis on a note source that does not use voice
    // allocation (the drum trigger): gives the units its output groups feed their voice numbers.
    virtual void assign_output_voices() {}

    // --- state ---
    bool is_patch_level() const { return patch_level_ == nullptr; }
    ug_notesource* patch_level() { return patch_level_ ? patch_level_ : this; }
    const ug_notesource* patch_level() const { return patch_level_ ? patch_level_ : this; }
    int channel() const { return channel_; }
    int current_channel() const { return current_channel_; }
    int current_note() const { return current_note_; }
    // The table shared by the patch-level instance and its copies (none while not open).
    const bend_entry* bend_table() const { return patch_level()->bend_table_.get(); }
    int registered_parameter() const { return rpn_; }
    bool pedal_down(int channel) const;
    // The envelope units this note source drives (they register themselves at build).
    void register_envelope(ug_base* envelope) { envelopes_.push_back(envelope); }
    const std::vector<ug_base*>& envelopes() const { return envelopes_; }
    VoiceList* voice_list() const { return voice_list_; }

protected:
    // Not 0: every note-on goes to voice 0. A subclass binds it to a plug of its own.
    int16_t voice_zero_mode_ = 0;

private:
    void sub_process_outputs(int start_offset, int sample_count);
    void on_control_change(sample_time time, int channel, int controller, int value);
    // Whether this unit's voice plays a note of the channel.
    bool plays_channel(int channel) const;
    // parm1 to the patch-level instance and every copy whose voice plays the channel.
    void send_to_channel_voices(sample_time time, int32_t type, int channel, int value);

    int16_t channel_ = 0;
    midi_input reader_;
    std::unique_ptr<bend_entry[]> bend_table_;
    ug_notesource* patch_level_ = nullptr;
    int16_t current_channel_ = -1;
    int16_t current_note_ = -1;
    int16_t data_entry_ = 0;
    int16_t rpn_ = 0;
    std::array<uint8_t, kMidiChannels> pedals_{};
    std::vector<ug_base*> envelopes_;
    int last_channel_ = -1;
    VoiceList* voice_list_ = nullptr;
};
