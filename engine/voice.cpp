/*
 * Owns one voice's units and turns note calls into events queued on its note source, while flags
 * and clocks record the state of the note. AddUnit picks the source that those calls reach; with
 * no source, nothing is queued. NoteOff or HardStop clears held_, which lets a later Suspend take
 * effect, and the next NoteOn brings the suspended units back.
 */
#include "engine/voice.h"

#include <algorithm>

#include "engine/ug_base.h"
#include "engine/ug_notesource.h"
#include "engine/vl_audio_master.h"

namespace {

// A unit copied per voice that stops with its voice.
bool stops_with_voice(const ug_base& unit) {
    return unit.is_polyphonic() && !unit.has_flag(UGF_KEEP_WHEN_VOICE_SUSPENDED);
}

}  // namespace

Voice::Voice(int number) : number_(number) {}

Voice::~Voice() = default;

ug_base* Voice::AddUnit(std::unique_ptr<ug_base> unit) {
    ug_base* added = unit.get();
    units_.push_back(std::move(unit));
    if (auto* source = dynamic_cast<ug_notesource*>(added)) {
        // The first source stays in place; a second one is still owned by the voice, since it was
        // appended before this test.
        if (note_source_ && note_source_ != source) {
            // Copies of voice 0 repeat what voice 0 holds: it was reported once already.
            if (!added->has_flag(UGF_CLONE)) {
                added->post_message(kSeveralNoteSourcesMessage);
                if (VlAudioMaster* master = added->audio_master()) {
                    master->RequestStop(added);
                }
            }
        } else {
            note_source_ = source;
        }
    }
    return added;
}

std::unique_ptr<ug_base> Voice::TakeUnit(ug_base* unit) {
    const auto found =
        std::find_if(units_.begin(), units_.end(),
                     [unit](const std::unique_ptr<ug_base>& u) { return u.get() == unit; });
    if (found == units_.end()) {
        return nullptr;
    }
    // Moved out before the erase, which would otherwise destroy the unit.
    std::unique_ptr<ug_base> taken = std::move(*found);
    units_.erase(found);
    // Otherwise later notes would be queued on a unit this voice no longer owns.
    if (note_source_ == unit) {
        note_source_ = nullptr;
    }
    return taken;
}

void Voice::SortUnits() {
    std::stable_sort(units_.begin(), units_.end(),
                     [](const std::unique_ptr<ug_base>& a, const std::unique_ptr<ug_base>& b) {
                         return a->sort_order() < b->sort_order();
                     });
}

void Voice::Open(VlAudioMaster* master) {
    for (auto& unit : units_) {
        // Master and voice number are set first, so both are in place when open() runs.
        unit->set_audio_master(master);
        unit->set_voice_id(number_);
        unit->open();
    }
    open_ = true;
    suspended_ = false;
}

void Voice::Close() {
    for (auto& unit : units_) {
        unit->close();
    }
    open_ = false;
}

void Voice::send_to_note_source(sample_time time, int32_t type, int channel, int note,
                                int velocity) {
    if (note_source_) {
        note_source_->queue_event(time, type, channel, note, velocity, true);
    }
}

void Voice::NoteOn(sample_time time, int channel, int note, int velocity) {
    channel_ = static_cast<int16_t>(channel);
    note_ = static_cast<int16_t>(note);
    held_ = true;
    free_ = false;
    note_on_time_ = 0;
    hard_stopped_ = false;
    sustained_ = false;
    if (suspended_) {
        Resume();
    }
    if (note_source_) {
        note_on_time_ = time;
        send_to_note_source(time, UET_NOTE_ON, channel, note, velocity);
    }
}

void Voice::NoteOff(sample_time time, int channel, int note, int velocity) {
    // Clears the pedal mark too, so MarkSustained has to follow this call to last.
    sustained_ = false;
    held_ = false;
    release_time_ = time;
    send_to_note_source(time, UET_NOTE_OFF, channel, note, velocity);
}

void Voice::HardStop(sample_time time, int channel, int note, int velocity) {
    sustained_ = false;
    hard_stopped_ = true;
    held_ = false;
    release_time_ = time;
    send_to_note_source(time, UET_HARD_STOP, channel, note, velocity);
}

void Voice::Suspend() {
    // A suspend arriving after the voice was played again finds held_ set and does nothing.
    if (held_ || suspended_) {
        return;
    }
    for (auto& unit : units_) {
        if (stops_with_voice(*unit)) {
            unit->suspend();
        }
    }
    suspended_ = true;
    // A voice released at clock 5000 reads 0 from here on, like one never played, but free_ stays
    // false.
    release_time_ = 0;
}

void Voice::Resume() {
    for (auto& unit : units_) {
        if (stops_with_voice(*unit)) {
            unit->resume();
        }
    }
    suspended_ = false;
}

void Voice::ClearNote() {
    // held_ and release_time_ keep their values.
    note_ = 0;
    free_ = true;
}
