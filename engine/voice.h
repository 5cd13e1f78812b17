// One voice of a container: the units copied for it (owned, in sort order) and the state of the
// note it plays. Times are engine sample clocks; "held" is a flag of its own, so no clock value
// stands for it, and "free" (never played, or its note cleared by a sample player) is a flag of
// its own too, so MIDI note 0 is a note like any other.
// Audio thread while the engine runs; the building thread before.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ug_event.h"

class ug_base;
class ug_notesource;
class VlAudioMaster;

class Voice {
public:
    static constexpr const char* kSeveralNoteSourcesMessage =
        "You have several 'MidiToCv', 'Soundfont Player', or 'Drum Trigger' modules together. Put "
        "each in it's own container.";

    explicit Voice(int number);
    ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // --- building ---
    // Appends the unit. A note source becomes the voice's note source; a second one is refused
    // with the message above (from the new unit) and the engine is asked to stop.
    ug_base* AddUnit(std::unique_ptr<ug_base> unit);
    // Takes a unit out of this voice (moving it into another); none when it is not here.
    std::unique_ptr<ug_base> TakeUnit(ug_base* unit);
    // Ascending sort order; units of equal order keep their order.
    void SortUnits();
    const std::vector<std::unique_ptr<ug_base>>& units() const { return units_; }
    ug_notesource* note_source() const { return note_source_; }
    // A drum voice plays through voice 0's note source without holding it.
    void set_note_source(ug_notesource* source) { note_source_ = source; }

    // --- running ---
    // Every unit takes the master and this voice's number as its voice id and is opened.
    void Open(VlAudioMaster* master);
    void Close();
    void NoteOn(sample_time time, int channel, int note, int velocity);
    void NoteOff(sample_time time, int channel, int note, int velocity);
    void HardStop(sample_time time, int channel, int note, int velocity);
    // The pedal holds the note past its note-off.
    void MarkSustained() { sustained_ = true; }
    // Handles UET_SUSPEND: a released voice takes its polyphonic units (except those that keep
    // running with a suspended voice) out of the active list.
    void Suspend();
    void Resume();
    // A sample player finished: the voice is free again (voice 0 is then reused first).
    void ClearNote();
    // For a drum voice: the note it stands for.
    void set_note(int note) { note_ = static_cast<int16_t>(note); }

    int number() const { return number_; }
    int channel() const { return channel_; }
    int note() const { return note_; }
    bool is_held() const { return held_; }
    bool is_free() const { return free_; }
    bool is_sustained() const { return sustained_; }
    bool is_hard_stopped() const { return hard_stopped_; }
    bool is_suspended() const { return suspended_; }
    bool is_open() const { return open_; }
    // Clock of the note-off (or hard stop); 0 while never played and after suspension.
    // Meaningless while held.
    sample_time release_time() const { return release_time_; }
    // Clock of the last note-on; 0 for a voice without a note source.
    sample_time note_on_time() const { return note_on_time_; }

private:
    void send_to_note_source(sample_time time, int32_t type, int channel, int note, int velocity);

    std::vector<std::unique_ptr<ug_base>> units_;
    ug_notesource* note_source_ = nullptr;
    sample_time release_time_ = 0;
    sample_time note_on_time_ = 0;
    int16_t channel_ = 0;
    int16_t note_ = 0;
    bool hard_stopped_ = false;
    int number_;
    bool suspended_ = false;
    bool open_ = false;
    bool sustained_ = false;
    bool held_ = false;
    bool free_ = true;
};
