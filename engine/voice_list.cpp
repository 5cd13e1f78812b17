#include "engine/voice_list.h"

#include <algorithm>

#include "engine/ug_base.h"
#include "engine/ug_notesource.h"
#include "engine/vl_audio_master.h"
#include "engine/voice.h"

VoiceList::VoiceList() {
    voices_.push_back(std::make_unique<Voice>(0));
}

VoiceList::~VoiceList() = default;

Voice* VoiceList::voice_at(int index) const {
    if (index < 0 || index >= voice_count()) {
        return nullptr;
    }
    return voices_[static_cast<size_t>(index)].get();
}

Voice* VoiceList::AddVoice() {
    voices_.push_back(std::make_unique<Voice>(voice_count()));
    return voices_.back().get();
}

void VoiceList::set_polyphony(int polyphony) {
    polyphony_ = static_cast<int16_t>(std::clamp(polyphony, kMinPolyphony, kMaxPolyphony));
}

// Allocation, with voice -1:
//  1. a free voice 0 is used;
//  2. otherwise every voice is looked at from the highest number down: one that was playing
//     the same channel and note, is released and not yet hard-stopped is hard-stopped; the
//     released voice with the earliest release time and the voice with the earliest note-on
//     are remembered, on equal times the first found (the higher number);
//  3. the earliest released voice is used (a voice never played, or suspended, has release
//     time 0 and comes first); when every voice holds a note the oldest note is stolen.
// Every voice up to the polyphony was made when the engine was built, so no voice is created
// here.
int VoiceList::NoteOn(sample_time time, int channel, int note, int velocity, int voice) {
    if (voice < 0) {
        voice = 0;
        if (!voices_.front()->is_free()) {
            int earliest_released = -1;
            sample_time earliest_release_time = 0;
            int oldest = -1;
            sample_time oldest_note_on = 0;
            for (int v = voice_count() - 1; v >= 0; --v) {
                Voice& candidate = *voices_[static_cast<size_t>(v)];
                if (!candidate.is_free() && candidate.channel() == channel &&
                    candidate.note() == note && !candidate.is_held() &&
                    !candidate.is_hard_stopped()) {
                    candidate.HardStop(time, channel, note, kReleaseVelocity);
                }
                if (!candidate.is_held() &&
                    (earliest_released < 0 || candidate.release_time() < earliest_release_time)) {
                    earliest_released = v;
                    earliest_release_time = candidate.release_time();
                }
                if (oldest < 0 || candidate.note_on_time() < oldest_note_on) {
                    oldest = v;
                    oldest_note_on = candidate.note_on_time();
                }
            }
            voice = earliest_released >= 0 ? earliest_released : oldest;
        }
    }
    if (voice >= voice_count()) {
        voice = 0;
    }
    voices_[static_cast<size_t>(voice)]->NoteOn(time, channel, note, velocity);
    return voice;
}

void VoiceList::NoteOff(sample_time time, int channel, int note, int velocity) {
    if (note < 0) {
        for (auto& voice : voices_) {
            if (voice->is_held() && voice->channel() == channel) {
                voice->NoteOff(time, voice->channel(), voice->note(), velocity);
            }
        }
        return;
    }
    if (Voice* voice = voice_at(FindHeldVoice(channel, note))) {
        voice->NoteOff(time, channel, note, velocity);
    }
}

void VoiceList::ReleaseAll(sample_time time, int velocity) {
    for (auto& voice : voices_) {
        if (voice->is_held()) {
            voice->NoteOff(time, voice->channel(), voice->note(), velocity);
        }
    }
}

int VoiceList::FindHeldVoice(int channel, int note) const {
    for (int v = voice_count() - 1; v >= 0; --v) {
        const Voice& voice = *voices_[static_cast<size_t>(v)];
        if (voice.is_held() && !voice.is_sustained() && voice.channel() == channel &&
            voice.note() == note) {
            return v;
        }
    }
    return -1;
}

void VoiceList::MarkSustained(sample_time, int channel, int note) {
    if (Voice* voice = voice_at(FindHeldVoice(channel, note))) {
        voice->MarkSustained();
    }
}

void VoiceList::ReleaseSustained(sample_time time, int channel) {
    for (int v = voice_count() - 1; v >= 0; --v) {
        Voice& voice = *voices_[static_cast<size_t>(v)];
        if (voice.is_sustained() && voice.channel() == channel) {
            voice.NoteOff(time, channel, voice.note(), kReleaseVelocity);
        }
    }
}

void VoiceList::ClearVoiceNote(const ug_base* note_source) {
    for (auto& voice : voices_) {
        if (voice->note_source() && voice->note_source() == note_source) {
            voice->ClearNote();
            return;
        }
    }
}

void VoiceList::QueueProgramChange(ug_base* container_unit, int program, sample_time time) {
    if (!container_unit || !container_unit->audio_master()) {
        return;
    }
    for (auto& voice : voices_) {
        if (!voice->is_open()) {
            continue;
        }
        for (const auto& unit : voice->units()) {
            if (unit->parent() == container_unit) {
                unit->queue_program_change(time, program);
            }
        }
    }
}
