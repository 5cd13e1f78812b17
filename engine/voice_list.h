// The voices of a container and the rule that gives each MIDI note a voice. Every voice a
// container can use exists from the engine build on, so starting, stopping and stealing notes
// on the audio thread never allocates.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ug_event.h"

class Voice;
class ug_base;

class VoiceList {
public:
    static constexpr int kMinPolyphony = 1;
    static constexpr int kMaxPolyphony = 200;
    // Until the container's "Polyphony" setting is read.
    static constexpr int kInitialPolyphony = 8;
    // Velocity of the note-offs and hard stops the voice list sends itself.
    static constexpr int kReleaseVelocity = 64;

    // One empty voice.
    VoiceList();
    virtual ~VoiceList();
    VoiceList(const VoiceList&) = delete;
    VoiceList& operator=(const VoiceList&) = delete;

    // --- audio thread ---
    // Starts the note on a voice and returns its index. voice -1 allocates (see the .cpp);
    // voice 0 or above forces that voice (an index past the last voice means voice 0).
    int NoteOn(sample_time time, int channel, int note, int velocity, int voice);
    // Releases the voice holding (channel, note). A negative note releases every voice of the
    // channel that still holds a note (all notes off).
    void NoteOff(sample_time time, int channel, int note, int velocity);
    // Releases every voice that holds a note, whatever its channel.
    void ReleaseAll(sample_time time, int velocity);
    // Highest-numbered voice that holds (channel, note) and is not only held by the pedal;
    // -1 when none.
    int FindHeldVoice(int channel, int note) const;
    // A note-off while the pedal is down: the voice holding the note keeps sounding.
    void MarkSustained(sample_time time, int channel, int note);
    // Pedal up: every voice of the channel that the pedal held is released with velocity 64.
    void ReleaseSustained(sample_time time, int channel);
    // The voice played by this note source is free again.
    void ClearVoiceNote(const ug_base* note_source);
    // Every unit of every open voice whose parent is that container unit gets the program
    // change at that sample: the controls recall their values, and the controller messages
    // the automator sends for them come, at the sample of the change whatever the block size.
    void QueueProgramChange(ug_base* container_unit, int program, sample_time time);

    // --- voices ---
    int voice_count() const { return static_cast<int>(voices_.size()); }
    Voice* voice_at(int index) const;
    Voice* newest_voice() const { return voices_.back().get(); }
    // Build time: a new empty voice numbered after the last one.
    Voice* AddVoice();
    // Largest number of voices; kept within 1..200.
    int polyphony() const { return polyphony_; }
    void set_polyphony(int polyphony);

protected:
    std::vector<std::unique_ptr<Voice>> voices_;
    int16_t polyphony_ = kInitialPolyphony;
};
