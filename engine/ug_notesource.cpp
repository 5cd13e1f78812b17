/*
 * Turns a container's MIDI into voice activity. The patch-level instance queues its waiting MIDI
 * as events at the start of a block, decodes each one when it is handled, and asks the voice list
 * to start, sustain or release notes. Pitch bend and pressure bypass the voice list: they are
 * queued on the instances whose voice plays the channel and come back through handle_event as
 * scaled values for the virtual hooks. Copies ignore raw MIDI and read the bend table of the
 * patch-level instance, which holds it only between open and close.
 */
#include "engine/ug_notesource.h"

#include "engine/connector.h"
#include "engine/helpers.h"
#include "engine/uplug.h"
#include "engine/voice.h"
#include "engine/voice_list.h"

namespace {

constexpr uint32_t kNoteOff = 0x80;
constexpr uint32_t kNoteOn = 0x90;
constexpr uint32_t kControlChange = 0xB0;
constexpr uint32_t kProgramChange = 0xC0;
constexpr uint32_t kChannelPressure = 0xD0;
constexpr uint32_t kPitchBend = 0xE0;

constexpr int kBankSelect = 0;
constexpr int kDataEntryMsb = 6;
constexpr int kDataEntryLsb = 38;
constexpr int kSustainPedal = 64;
constexpr int kHold2Pedal = 69;
constexpr int kNrpnLsb = 98;
constexpr int kNrpnMsb = 99;
constexpr int kRpnLsb = 100;
constexpr int kRpnMsb = 101;
constexpr int kAllSoundOff = 120;
constexpr int kAllNotesOff = 123;

constexpr int kPedalDownFrom = 64;
constexpr int kPitchBendRpn = 0;
constexpr int kNoRpn = -1;
constexpr int kDrumChannel = 9;  // MIDI channel 10
constexpr int kDrumBankZero = 128;
constexpr int kBendCentre = 8192;
constexpr float kBendScale = 1.0f / 8192.0f;
constexpr float kPressureScale = 1.0f / 127.0f;
constexpr float kDataEntryPerSemitone = 128.0f;

}  // namespace

ug_notesource::ug_notesource() {
    set_flag(UGF_SORT_PLUS_200 | UGF_KEEP_WHEN_VOICE_SUSPENDED | UGF_POLYPHONIC, true);
    set_process_routine(&ug_notesource::sub_process_outputs);
}

ug_notesource::~ug_notesource() = default;

std::unique_ptr<ug_base> ug_notesource::create_instance() const {
    return std::make_unique<ug_notesource>();
}

void ug_notesource::describe_plugs(std::vector<InterfaceObject>& pins) {
    // The order of these two pins must match kMidiInPlug (0) and kChannelPlug (1), since
    // on_plug_state_change finds the channel plug by its index.
    pins.emplace_back(&reader_, "MIDI In", DR_IN, DT_MIDI, "0", "", 0, "");
    pins.emplace_back(&channel_, "Channel", DR_IN, DT_ENUM, "0", kChannelList,
                      IO_AUDIO_INPUT_MARK | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel");
}

std::unique_ptr<ug_base> ug_notesource::clone(CUGLookupList& lookup) {
    std::unique_ptr<ug_base> copy = ug_base::clone(lookup);
    if (auto* source = dynamic_cast<ug_notesource*>(copy.get())) {
        // Going through patch_level() makes a copy of a copy point at the first instance too, so
        // there is never a chain to follow to the bend table.
        source->patch_level_ = patch_level();
    }
    return copy;
}

void ug_notesource::open() {
    if (!is_patch_level()) {
        // One less than the patch-level instance's order; as the early-running flag adds to the
        // order, a lower number runs later. A copy therefore comes after the instance that queues
        // events for it.
        set_sort_order(patch_level()->sort_order() - 1);
    }
    // Null when the container is not a voice list. The MIDI code tests for this and then drops
    // notes but still tracks pedals, bend and bend range.
    voice_list_ = dynamic_cast<VoiceList*>(container());
    ug_base::open();
    if (is_patch_level()) {
        // Each of the 16 entries starts with bend 0 and a range of 2 semitones, so opening again
        // forgets any range set by MIDI.
        bend_table_ = std::make_unique<bend_entry[]>(kMidiChannels);
    }
}

void ug_notesource::close() {
    if (is_patch_level()) {
        bend_table_.reset();
    }
    ug_base::close();
}

void ug_notesource::run_block(int sample_count) {
    if (is_patch_level()) {
        // This has to come before the base call, which runs the block, so that MIDI arriving for
        // this block can take effect within it.
        queue_midi(reader_, channel_, 0);
    }
    ug_base::run_block(sample_count);
}

void ug_notesource::handle_event(ug_event* event) {
    const int p1 = static_cast<int>(event->parm1);
    const int p2 = static_cast<int>(event->parm2);
    const int p3 = static_cast<int>(event->parm3);
    switch (event->event_type) {
        case UET_SUSPEND:
            if (auto* voice = reinterpret_cast<Voice*>(event->parm3)) {
                voice->Suspend();
            }
            break;
        case UET_MIDI:
            on_midi_data(event->time_stamp, static_cast<uint32_t>(event->parm1));
            break;
        case UET_NOTE_ON:
            note_on(p1, p2, p3);
            break;
        case UET_NOTE_OFF:
            note_off(p1, p2, p3);
            break;
        case UET_HARD_STOP:
            hard_stop(p1, p2, p3);
            break;
        case UET_PITCH_BEND:
            // Bend -8192 becomes exactly -1, while the highest value, 8191, becomes about 0.9999.
            // Pressure below reaches exactly 1 at 127.
            pitch_bend(static_cast<float>(p1) * kBendScale);
            break;
        case UET_AFTERTOUCH:
            aftertouch(static_cast<float>(p1) * kPressureScale);
            break;
        default:
            ug_base::handle_event(event);
            break;
    }
}

// Comparing with last_channel_ keeps a repeated announcement of the same channel from cutting off
// sounding notes. Since last_channel_ starts at -1, a first announcement of "All" changes nothing
// either.
void ug_notesource::on_plug_state_change(sample_time time, connector* wire, state_type state) {
    if (is_patch_level() && wire && wire->to == get_plug(kChannelPlug) &&
        channel_ != last_channel_) {
        // The notes of the old channel would never see their note-offs through the new filter.
        if (voice_list_) {
            voice_list_->ReleaseAll(time, VoiceList::kReleaseVelocity);
        }
        on_channel_change();
        last_channel_ = channel_;
    }
    ug_base::on_plug_state_change(time, wire, state);
}

void ug_notesource::sub_process_outputs(int start_offset, int sample_count) {
    // Forwards to the virtual routine, so a subclass only overrides process_outputs and can leave
    // the routine set in the constructor alone.
    process_outputs(start_offset, sample_count);
}

void ug_notesource::process_outputs(int, int) {}

void ug_notesource::bank_select(int, int) {}

void ug_notesource::note_off(int, int, int) {}

void ug_notesource::hard_stop(int, int, int) {}

void ug_notesource::note_on(int channel, int note, int) {
    // plays_channel falls back on this channel when the unit is not its voice's note source, so an
    // override that skips this base version leaves that test with an old channel.
    current_channel_ = static_cast<int16_t>(channel);
    current_note_ = static_cast<int16_t>(note);
}

void ug_notesource::aftertouch(float) {}

void ug_notesource::pitch_bend(float) {}

bool ug_notesource::pedal_down(int channel) const {
    return channel >= 0 && channel < kMidiChannels && pedals_[static_cast<size_t>(channel)] != 0;
}

void ug_notesource::on_midi_data(sample_time time, uint32_t message) {
    // Only one instance may interpret a message; if copies did so as well, one note-on would start
    // several voices.
    if (!is_patch_level()) {
        return;
    }
    // The status byte is lowest, followed by the two data bytes. For example 0x643C90 is a note-on
    // (0x90) on channel 0 with note 0x3C = 60 and velocity 0x64 = 100.
    const uint32_t status = message & 0xF0;
    const int channel = static_cast<int>(message & 0x0F);
    const int data1 = static_cast<int>((message >> 8) & 0x7F);
    const int data2 = static_cast<int>((message >> 16) & 0x7F);

    switch (status) {
        case kNoteOn:
            if (data2 != 0) {
                if (voice_list_) {
                    // The last argument names the voice: 0 forces voice 0, and -1 names none.
                    voice_list_->NoteOn(time, channel, data1, data2,
                                        voice_zero_mode_ != 0 ? 0 : -1);
                }
                break;
            }
            [[fallthrough]];  // velocity 0 is a note-off
        case kNoteOff:
            if (!voice_list_) {
                break;
            }
            // With the pedal down the voice is only marked, and ReleaseSustained ends it when the
            // pedal comes up.
            if (pedal_down(channel)) {
                voice_list_->MarkSustained(time, channel, data1);
            } else {
                voice_list_->NoteOff(time, channel, data1, data2);
            }
            break;
        case kControlChange:
            on_control_change(time, channel, data1, data2);
            break;
        case kProgramChange:
            // Starts at the patch-level instance and follows the clone chain, so every copy hears
            // of the program change whether or not its voice is playing.
            for (ug_base* unit = this; unit; unit = unit->next_clone()) {
                unit->on_program_change(channel, data1);
            }
            break;
        case kChannelPressure:
            send_to_channel_voices(time, UET_AFTERTOUCH, channel, data1);
            break;
        case kPitchBend: {
            // Two 7-bit halves make 0..16383, centred on 8192: data bytes 0 and 64 give 64 * 128 +
            // 0 - 8192 = 0, and 127 and 127 give 8191.
            const int value = data2 * 128 + data1 - kBendCentre;
            // The table is updated even when no voice plays the channel, so the wheel position is
            // not lost between notes. It holds the scaled value, whereas the event carries the
            // integer that handle_event scales later.
            if (bend_table_) {
                bend_table_[static_cast<size_t>(channel)].bend =
                    static_cast<float>(value) * kBendScale;
            }
            send_to_channel_voices(time, UET_PITCH_BEND, channel, value);
            break;
        }
        default:
            break;  // polyphonic key pressure and system messages
    }
}

void ug_notesource::on_control_change(sample_time time, int channel, int controller, int value) {
    switch (controller) {
        case kBankSelect:
            // A controller value ends at 127, so 128 lets bank_select tell the drum channel's bank
            // 0 from any ordinary bank.
            bank_select(channel, channel == kDrumChannel && value == 0 ? kDrumBankZero : value);
            break;
        case kDataEntryMsb:
        case kDataEntryLsb:
            // Data entry sets the bend range only while the pitch bend parameter is selected.
            // Choosing an NRPN stores -1 in rpn_, so its data entry cannot alter the range.
            if (rpn_ != kPitchBendRpn) {
                break;
            }
            if (controller == kDataEntryMsb) {
                midi14_set_msb(data_entry_, value);
            } else {
                midi14_set_lsb(data_entry_, value);
            }
            if (bend_table_) {
                // The MSB counts whole semitones and the LSB 128ths: MSB 2 with LSB 64 gives (2 *
                // 128 + 64) / 128 = 2.5 semitones.
                bend_table_[static_cast<size_t>(channel)].range =
                    static_cast<float>(data_entry_) / kDataEntryPerSemitone;
            }
            break;
        case kSustainPedal:
        case kHold2Pedal: {
            // Both pedal controllers share one state per channel. Only a change from down to up
            // releases the held notes, so repeated values below 64 do nothing.
            uint8_t& pedal = pedals_[static_cast<size_t>(channel)];
            if (value >= kPedalDownFrom) {
                pedal = 1;
            } else if (pedal) {
                pedal = 0;
                if (voice_list_) {
                    voice_list_->ReleaseSustained(time, channel);
                }
            }
            break;
        }
        case kNrpnLsb:
        case kNrpnMsb:
            rpn_ = kNoRpn;
            break;
        case kRpnLsb:
            midi14_set_lsb(rpn_, value);
            break;
        case kRpnMsb:
            midi14_set_msb(rpn_, value);
            break;
        case kAllSoundOff:
        case kAllNotesOff:
            if (voice_list_) {
                // Note -1 stands for no single note. The call goes to NoteOff directly, so a pedal
                // that is down does not turn it into a sustain mark.
                voice_list_->NoteOff(time, channel, -1, VoiceList::kReleaseVelocity);
            }
            break;
        default:
            break;
    }
}

bool ug_notesource::plays_channel(int channel) const {
    // The voice takes its channel when the note is allocated; this unit only when it handles
    // the note-on, which may still wait later in this block.
    if (const Voice* own = voice(); own && own->note_source() == this) {
        return !own->is_free() && own->channel() == channel;
    }
    return current_channel_ == channel;
}

void ug_notesource::send_to_channel_voices(sample_time time, int32_t type, int channel, int value) {
    for (ug_base* unit = this; unit; unit = unit->next_clone()) {
        // The unchecked cast relies on the clone chain holding nothing but copies of this note
        // source.
        auto* source = static_cast<ug_notesource*>(unit);
        if (source->plays_channel(channel)) {
            source->queue_event(time, type, value, 0, 0, true);
        }
    }
}
