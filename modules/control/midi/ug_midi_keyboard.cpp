/*
 * Queues key presses and releases as note messages and sends them from the block routine.
 * on_ui_notify wakes the unit and appends to a fixed list; sub_process_flush empties the list into
 * the output ring and puts the unit back to sleep.
 */
#include "modules/control/midi/ug_midi_keyboard.h"

#include <algorithm>

#include "engine/uplug.h"

namespace {

constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kNoteOff = 0x80;

}  // namespace

ug_midi_keyboard::ug_midi_keyboard() {
    set_process_routine(&ug_midi_keyboard::sub_process_flush);
}

ug_midi_keyboard::~ug_midi_keyboard() = default;

std::unique_ptr<ug_base> ug_midi_keyboard::create_instance() const {
    return std::make_unique<ug_midi_keyboard>();
}

void ug_midi_keyboard::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(&channel_, "Channel", DR_IN, DT_ENUM, "0",
                      "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
                      IO_AUDIO_INPUT_MARK | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel");
    pins.emplace_back(&midi_out_, "MIDI Out", DR_OUT, DT_MIDI, "", "", 0u, "");
}

void ug_midi_keyboard::on_ui_notify(int code, int value) {
    if (code != kNotifyKeyDown && code != kNotifyKeyUp) {
        ug_base::on_ui_notify(code, value);
        return;
    }
    wake();
    set_process_routine(&ug_midi_keyboard::sub_process_flush);
    // The explicit int is needed because channel_ is an int16_t and the literal 0 an int. A
    // negative channel becomes 0; channel 2 gives a note-on status of 0x92.
    const auto nibble = static_cast<uint8_t>(std::max<int>(channel_, 0) & 0x0F);
    // Note numbers wrap into 0 to 127, so 128 would play as 0.
    const auto note = static_cast<uint8_t>(value & 0x7F);
    if (code == kNotifyKeyDown) {
        append(pack_midi(kNoteOn | nibble, note, kKeyDownVelocity));
    } else {
        append(pack_midi(kNoteOff | nibble, note, kKeyUpVelocity));
    }
}

void ug_midi_keyboard::append(uint32_t message) {
    // The 256 messages already waiting keep their places and order.
    if (pending_count_ == kPendingCapacity) {
        ++dropped_;
        return;
    }
    pending_[static_cast<size_t>(pending_count_++)] = message;
}

void ug_midi_keyboard::sub_process_flush(int, int) {
    UPlug* out = get_plug(kMidiOutPlug);
    for (int i = 0; i < pending_count_; ++i) {
        // Messages are stamped at the flush, so those queued together share one time and keep only
        // their order.
        midi_out_.push(clock(), pending_[static_cast<size_t>(i)]);
        out->WakeDownstream();
    }
    pending_count_ = 0;
    sleep();
}
