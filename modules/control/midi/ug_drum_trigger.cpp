/*
 * Each note is folded to a key, the key looks up a slot, and the slot holds one drum's voice,
 * buffers and levels. on_midi_data passes key and voice to the voice list; note_on and note_off
 * work from the key and queue events that raise or lower the trigger later. Changes only set
 * levels and countdowns, while process_outputs writes the samples and goes idle when nothing is
 * left to write. assign_output_voices must run before open, because open maps only keys whose slot
 * has a voice.
 */
#include "modules/control/midi/ug_drum_trigger.h"

#include <algorithm>

#include "engine/connector.h"
#include "engine/uplug.h"
#include "engine/voice_list.h"

namespace {

constexpr uint32_t kNoteOff = 0x80;
constexpr uint32_t kNoteOn = 0x90;
constexpr float kPerMidiStep = 1.0f / 127.0f;
// Must stay the index of the row with key 42 in kSlots: its trigger and velocity are plugs 9 and
// 10, and the decay plug 11 joins that group.
constexpr int kHiHatSlot = 2;
constexpr const char* kUserNoteHint =
    "Set this to the MIDI note number of the percussion you want to use";

// The names of plugs 5 to 31 and 36 to 39, in pin order ("Vel" after each trigger).
constexpr const char* kOutputNames[] = {
    "Kick Trig",    "Vel",           "Snare Trig", "Vel",       "Hi Hat Trig", "Vel",
    "Hi Hat Decay", "Cow Bell Trig", "Vel",        "Tom1 Trig", "Vel",         "Tom2 Trig",
    "Vel",          "Tom3 Trig",     "Vel",        "Clap Trig", "Vel",         "Crash Trig",
    "Vel",          "Tamb Trig",     "Vel",        "Ride Trig", "Vel",         "User1 Trig",
    "Vel",          "User2 Trig",    "Vel",
};
// Kept apart because the four user note parameters take plugs 32 to 35 in between; the plug
// numbers in kSlots depend on this order.
constexpr const char* kLateOutputNames[] = {"User3 Trig", "Vel", "User4 Trig", "Vel"};

}  // namespace

ug_drum_trigger::ug_drum_trigger() {
    // One unit serves every drum: the voices are the drums' own, not copies of this unit.
    set_polyphonic(false);
    // The member starts as zeros, which would send each key to slot 0 before open has run.
    key_to_slot_.fill(-1);
    set_process_routine(&ug_drum_trigger::process_outputs);
}

ug_drum_trigger::~ug_drum_trigger() = default;

std::unique_ptr<ug_base> ug_drum_trigger::create_instance() const {
    return std::make_unique<ug_drum_trigger>();
}

void ug_drum_trigger::describe_plugs(std::vector<InterfaceObject>& pins) {
    ug_notesource::describe_plugs(pins);
    // This module's "MIDI In" carries no default text.
    pins[kMidiInPlug] = InterfaceObject(pins[kMidiInPlug].ValuePointer(), "MIDI In", DR_IN, DT_MIDI,
                                        "", "", 0u, "");
    pins.emplace_back(nullptr, "Open HH Decay", DR_IN, DT_AUDIO, "5", "", IO_AUDIO_INPUT_MARK,
                      "Three different MIDI notes can trigger a hi-hat, but each one will vary the "
                      "'Hi Hat Decay' output, which you can connect to an envelope generator");
    pins.emplace_back(nullptr, "Pedal HH Decay", DR_IN, DT_AUDIO, "3.5", "", IO_AUDIO_INPUT_MARK,
                      "");
    pins.emplace_back(nullptr, "Close HH Decay", DR_IN, DT_AUDIO, "2.5", "", IO_AUDIO_INPUT_MARK,
                      "");
    for (const char* name : kOutputNames) {
        pins.emplace_back(nullptr, name, DR_OUT, DT_AUDIO, "0", "", 0u, "");
    }
    static constexpr const char* kUserDefaults[kUserNoteCount] = {"62", "64", "70", "37"};
    for (int u = 0; u < kUserNoteCount; ++u) {
        pins.emplace_back(&user_notes_[static_cast<size_t>(u)],
                          "User" + std::to_string(u + 1) + " Note #", DR_PARAMETER, DT_ENUM,
                          kUserDefaults[u], "range 0,127", 0u, u % 2 == 0 ? kUserNoteHint : "");
    }
    for (const char* name : kLateOutputNames) {
        pins.emplace_back(nullptr, name, DR_OUT, DT_AUDIO, "0", "", 0u, "");
    }
}

void ug_drum_trigger::assign_output_voices() {
    int next_voice = 1;
    for (int s = 0; s < kSlotCount; ++s) {
        slot_state& slot = slots_[static_cast<size_t>(s)];
        // Stays -1 for an unwired drum, which open then leaves out of the key map.
        slot.voice = -1;
        const int first = kSlots[static_cast<size_t>(s)].trigger_plug;
        int group[3] = {first, first + 1, -1};
        if (s == kHiHatSlot) {
            group[2] = kHiHatDecayPlug;
        }
        bool wired = false;
        for (int index : group) {
            if (index >= 0 && index < plug_count() && get_plug(index)->IsConnected()) {
                wired = true;
            }
        }
        if (!wired) {
            continue;
        }
        // Numbers are given without gaps: with only kick and hi-hat wired, the kick gets voice 1
        // and the hi-hat voice 2. One wired plug of the group is enough.
        slot.voice = next_voice++;
        for (int index : group) {
            if (index < 0 || index >= plug_count()) {
                continue;
            }
            UPlug* out = get_plug(index);
            for (connector* wire : out->connectors()) {
                if (wire->from == out && wire->to) {
                    wire->to->owner()->propagate_voice_down(slot.voice);
                }
            }
        }
    }
}

void ug_drum_trigger::open() {
    ug_notesource::open();
    const int block = block_size();
    for (int s = 0; s < kSlotCount; ++s) {
        slot_state& slot = slots_[static_cast<size_t>(s)];
        const slot_layout& layout = kSlots[static_cast<size_t>(s)];
        slot.key = layout.key;
        if (layout.trigger_plug + 1 < plug_count()) {
            slot.trigger = get_plug(layout.trigger_plug);
            slot.trigger_samples = slot.trigger->GetSamples();
            slot.velocity.bind(get_plug(layout.trigger_plug + 1));
        }
        // One block's worth of samples, so that the whole buffer holds the starting level before
        // writing stops.
        slot.countdown = block;
    }
    key_to_slot_.fill(-1);
    for (int s = kSlotCount - 1; s >= 0; --s) {
        const slot_state& slot = slots_[static_cast<size_t>(s)];
        // Other keys keep -1, and on_midi_data drops their notes.
        if (slot.voice > 0 && slot.trigger) {
            key_to_slot_[static_cast<size_t>(slot.key)] = s;
        }
    }
    if (kHiHatDecayPlug < plug_count()) {
        hi_hat_samples_ = get_plug(kHiHatDecayPlug)->GetSamples();
    }
    hi_hat_countdown_ = block;
    // Widened before the division by 1000: at 44100 Hz, 20 ms gives 882 samples.
    minimum_trigger_samples_ =
        static_cast<int>(kMinimumTriggerMs * static_cast<int64_t>(sample_rate()) / 1000);
}

void ug_drum_trigger::resume() {
    ug_notesource::resume();
    for (slot_state& slot : slots_) {
        slot.velocity.reload_countdown();
    }
}

int ug_drum_trigger::note_to_key(int note) const {
    // User notes win over the standard drums, and the first of two equal ones wins. They return 0
    // to 3, the keys of the last four slots: by default note 62 gives key 0 and so slot 11.
    for (int u = 0; u < kUserNoteCount; ++u) {
        if (note == user_notes_[static_cast<size_t>(u)]) {
            return u;
        }
    }
    switch (note) {
        case 36:
            return 35;
        case 40:
            return 38;
        case 41:
        case 43:
            return 45;
        case 44:
        case 46:
            // Closed, pedal and open hi-hat share one key and therefore one voice.
            return 42;
        case 48:
            return 47;
        case 57:
            return 49;
        default:
            // The range check keeps the key usable as an index into key_to_slot_; note 60, for
            // example, gives -1 unless a user note claims it.
            return note >= 0 && note < kKeyCount ? note : -1;
    }
}

int ug_drum_trigger::slot_of_key(int key) const {
    return key >= 0 && key < kKeyCount ? key_to_slot_[static_cast<size_t>(key)] : -1;
}

void ug_drum_trigger::on_midi_data(sample_time time, uint32_t message) {
    const uint32_t status = message & 0xFF;
    if (status >= 0xF0) {
        return;
    }
    const uint32_t kind = status & 0xF0;
    const int channel = static_cast<int>(status & 0x0F);
    const int note = static_cast<int>((message >> 8) & 0x7F);
    const int velocity = static_cast<int>((message >> 16) & 0x7F);
    VoiceList* voices = voice_list();
    if (kind != kNoteOn && kind != kNoteOff) {
        return;  // controllers, bend, pressure and program changes mean nothing to a kit
    }
    const int key = note_to_key(note);
    const int slot = slot_of_key(key);
    if (slot < 0 || !voices) {
        return;
    }
    // MIDI lets a note-on with velocity 0 stand for a note-off. The folded key is passed on, as it
    // is for the note-on, so both name the same drum.
    if (kind == kNoteOff || velocity == 0) {
        voices->NoteOff(time, channel, key, velocity);
        return;
    }
    // The raw note is compared below, since the key no longer tells the three hi-hat notes apart.
    // Other drums keep the current decay.
    float decay = hi_hat_decay_;
    if (note == kClosedHiHatNote) {
        decay = get_plug(kCloseHhDecayPlug)->CurrentValue();
    } else if (note == kPedalHiHatNote) {
        decay = get_plug(kPedalHhDecayPlug)->CurrentValue();
    } else if (note == kOpenHiHatNote) {
        decay = get_plug(kOpenHhDecayPlug)->CurrentValue();
    }
    const bool decay_changed = decay != hi_hat_decay_;
    if (decay_changed) {
        hi_hat_decay_ = decay;
        // A new level needs a full block of writing, and the routine may have gone idle since the
        // last one.
        hi_hat_countdown_ = block_size();
        set_process_routine(&ug_drum_trigger::process_outputs);
    }
    voices->NoteOn(time, channel, key, velocity, slots_[static_cast<size_t>(slot)].voice);
    if (decay_changed) {
        get_plug(kHiHatDecayPlug)->TransmitState(clock(), ST_ONE_OFF);
    }
}

void ug_drum_trigger::note_on(int channel, int key, int velocity) {
    ug_notesource::note_on(channel, key, velocity);
    const int s = slot_of_key(key);
    if (s < 0) {
        return;
    }
    set_process_routine(&ug_drum_trigger::process_outputs);
    slot_state& slot = slots_[static_cast<size_t>(s)];
    const sample_time now = clock();
    // A drum struck again while its trigger is still high must first drop, or there would be no
    // new rising edge. The event queued below raises it 3 samples later.
    set_trigger(s, 0.0f);
    slot.velocity.set_value(now, static_cast<float>(velocity) * kPerMidiStep, kVelocityRampSamples);
    slot.rise_time = now;
    queue_event(now + kTriggerDelaySamples, UET_DRUM_TRIGGER, s, 1, 0, true);
}

void ug_drum_trigger::note_off(int, int key, int) {
    const int s = slot_of_key(key);
    if (s < 0) {
        return;
    }
    const slot_state& slot = slots_[static_cast<size_t>(s)];
    // At 44100 Hz, a strike at 1000 released at 1100 is lowered at 1882, the minimum length.
    // Released at 5000 it is lowered at 5003; the same 3 samples delayed the raise, so the held
    // length is kept.
    const sample_time when =
        std::max(clock() + kTriggerDelaySamples, slot.rise_time + minimum_trigger_samples_);
    queue_event(when, UET_DRUM_TRIGGER, s, 0, 0, true);
}

void ug_drum_trigger::handle_event(ug_event* event) {
    if (event->event_type != UET_DRUM_TRIGGER) {
        ug_notesource::handle_event(event);
        return;
    }
    const int s = static_cast<int>(event->parm1);
    if (s < 0 || s >= kSlotCount) {
        return;
    }
    // The routine may be idle, and a level set below reaches the buffer only through
    // process_outputs.
    set_process_routine(&ug_drum_trigger::process_outputs);
    const float level = event->parm2 != 0 ? 1.0f : 0.0f;
    const slot_state& slot = slots_[static_cast<size_t>(s)];
    // The comparison must stay strict. With a minimum of 882, a strike at 1000 has its release at
    // 1882, where 1000 > 1000 is false and the trigger falls. A second strike at 1500 gives 1500 >
    // 1000, so that release is ignored.
    if (level == 0.0f && slot.rise_time > clock() - minimum_trigger_samples_) {
        return;  // struck again since: this release belongs to the earlier stroke
    }
    set_trigger(s, level);
}

void ug_drum_trigger::set_trigger(int s, float level) {
    slot_state& slot = slots_[static_cast<size_t>(s)];
    slot.level = level;
    // A constant level needs writing once to each buffer position. In a block of 96, a change at
    // sample 40 leaves 56 samples now and the full next block, taking the countdown from 96 to 40
    // to -56.
    slot.countdown = block_size();
    if (slot.trigger) {
        slot.trigger->TransmitState(clock(), ST_ONE_OFF);
    }
}

void ug_drum_trigger::process_outputs(int start_offset, int sample_count) {
    bool done = true;
    for (int s = kSlotCount - 1; s >= 0; --s) {
        slot_state& slot = slots_[static_cast<size_t>(s)];
        if (!slot.trigger_samples) {
            continue;
        }
        slot.velocity.process(start_offset, sample_count, done);
        if (slot.countdown > 0) {
            std::fill_n(slot.trigger_samples + start_offset, sample_count, slot.level);
            slot.countdown -= sample_count;
            done = false;
        }
    }
    // The decay output has its own countdown, and the early return keeps this routine installed
    // until it has run out.
    if (hi_hat_countdown_ > 0 && hi_hat_samples_) {
        std::fill_n(hi_hat_samples_ + start_offset, sample_count, hi_hat_decay_);
        hi_hat_countdown_ -= sample_count;
        return;
    }
    if (done) {
        // note_on, handle_event and a decay change in on_midi_data install process_outputs again;
        // new code that sets a level has to do the same.
        set_process_routine(&ug_drum_trigger::process_idle);
    }
}
