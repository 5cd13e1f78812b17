/*
 * Passes or drops MIDI messages by channel, note and velocity range. run_block takes the messages
 * due in the block and asks passes about each, which combines the range test with a count of
 * sounding notes per channel and note. The counts let the note-off of a note that went through
 * follow it, even when the ranges have changed in between.
 */
#include "modules/control/ug_midi_filter.h"

#include "engine/uplug.h"

namespace {

constexpr uint32_t kSystemStatus = 0xF0;
constexpr uint32_t kNoteOff = 0x80;
constexpr uint32_t kNoteOn = 0x90;
constexpr uint8_t kMaxCount = 255;

}  // namespace

std::unique_ptr<ug_base> ug_midi_filter::create_instance() const {
    return std::make_unique<ug_midi_filter>();
}

void ug_midi_filter::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(&reader_, "MIDI In", DR_IN, DT_MIDI, "", "", 0u, "MIDI Input Plug");
    pins.emplace_back(&output_, "MIDI Out", DR_OUT, DT_MIDI, "", "", 0u, "MIDI Output Plug");
    pins.emplace_back(&channel_lo_, "Channel Lo", DR_IN, DT_ENUM, "1", "range 1,16",
                      IO_AUDIO_INPUT_MARK, "MIDI Channel Low");
    pins.emplace_back(&channel_hi_, "Channel Hi", DR_IN, DT_ENUM, "16", "range 1,16",
                      IO_AUDIO_INPUT_MARK, "MIDI Channel Hi");
    pins.emplace_back(&note_lo_, "Note Lo", DR_IN, DT_ENUM, "0", "range 0,127", IO_AUDIO_INPUT_MARK,
                      "Note Low");
    pins.emplace_back(&note_hi_, "Note Hi", DR_IN, DT_ENUM, "127", "range 0,127",
                      IO_AUDIO_INPUT_MARK, "Note Hi");
    pins.emplace_back(&velocity_lo_, "Velocity Lo", DR_IN, DT_ENUM, "0", "range 0,127",
                      IO_AUDIO_INPUT_MARK, "Velocity Low");
    pins.emplace_back(&velocity_hi_, "Velocity Hi", DR_IN, DT_ENUM, "127", "range 0,127",
                      IO_AUDIO_INPUT_MARK, "Velocity Hi");
}

size_t ug_midi_filter::note_slot(int channel, int note) {
    // Channel 2, note 60 gives 2 x 128 + 60 = 316. The masks keep the index within 0 to 2047
    // whatever the arguments.
    return static_cast<size_t>((channel & 0x0F) * 128 + (note & 0x7F));
}

int ug_midi_filter::sounding_count(int channel, int note) const {
    return sounding_[note_slot(channel, note)];
}

bool ug_midi_filter::channel_in_range(int channel) const {
    // The plugs count channels from 1, the status byte from 0: Lo 1 and Hi 16 admit 0 to 15. With
    // Lo above Hi no channel fits.
    return channel_lo_ - 1 <= channel && channel <= channel_hi_ - 1;
}

bool ug_midi_filter::note_in_range(int note) const {
    return note_lo_ <= note && note <= note_hi_;
}

bool ug_midi_filter::in_ranges(uint32_t message) const {
    const uint32_t status = message & 0xFF;
    if (status >= kSystemStatus) {
        return true;
    }
    if (!channel_in_range(static_cast<int>(status & 0x0F))) {
        return false;
    }
    const int note = static_cast<int>((message >> 8) & 0xFF);
    const int velocity = static_cast<int>((message >> 16) & 0xFF);
    switch (status & 0xF0) {
        case kNoteOff:
            return note_in_range(note);
        case kNoteOn:
            if (velocity == 0) {
                return note_in_range(note);  // a note-off in all but name
            }
            return velocity_lo_ <= velocity && velocity <= velocity_hi_ && note_in_range(note);
        default:
            // Other channel messages, such as controllers and pitch bend, are tested by channel
            // alone.
            return true;
    }
}

bool ug_midi_filter::passes(uint32_t message) {
    const uint32_t status = message & 0xFF;
    const uint32_t kind = status & 0xF0;
    const bool note_on = kind == kNoteOn && ((message >> 16) & 0xFF) != 0;
    const bool note_off = kind == kNoteOff || (kind == kNoteOn && !note_on);
    if (status >= kSystemStatus || (!note_on && !note_off)) {
        return in_ranges(message);
    }
    uint8_t& sounding = sounding_[note_slot(static_cast<int>(status & 0x0F),
                                            static_cast<int>((message >> 8) & 0xFF))];
    if (note_on) {
        const bool pass = in_ranges(message);
        // The count stops at 255 instead of wrapping to 0, which would forget all the notes still
        // sounding.
        if (pass && sounding < kMaxCount) {
            ++sounding;
        }
        return pass;
    }
    // A counted note-off passes without a range test. If note 60 passed twice and Note Hi then
    // drops to 50, the next two note-offs for 60 pass and a third is dropped.
    if (sounding > 0) {
        --sounding;
        return true;
    }
    return in_ranges(message);
}

void ug_midi_filter::run_block(int sample_count) {
    if (!reader_.is_empty()) {
        const sample_time block_end = clock() + sample_count;
        bool passed = false;
        // With the clock at 1000 and 96 samples, messages stamped up to 1095 are taken, late ones
        // included. The loop stops at the first later one, so it relies on the input being in time
        // order.
        while (!reader_.is_empty() && reader_.peek().time < block_end) {
            const midi_msg message = reader_.next();
            if (passes(message.message)) {
                output_.push(message);
                passed = true;
            }
        }
        if (passed) {
            get_plug(kMidiOutPlug)->WakeDownstream();
        }
    }
    // A message due in a later block keeps the unit awake until its block comes.
    if (reader_.is_empty()) {
        set_process_routine(&ug_midi_filter::process_idle);
    } else {
        set_process_routine(&ug_midi_filter::process_nothing);
    }
    ug_base::run_block(sample_count);
}
