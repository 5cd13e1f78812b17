/*
 * Messages appended from outside wait in a private queue, and each block moves those stamped
 * before its end to the output ring, in queue order. Units downstream are woken only when
 * something was really passed on.
 */
#include "modules/control/ug_midi_in.h"

#include "engine/uplug.h"

std::unique_ptr<ug_base> ug_midi_in::create_instance() const {
    return std::make_unique<ug_midi_in>();
}

void ug_midi_in::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(&output_, "MIDI Data", DR_OUT, DT_MIDI, "", "", 0u, "");
}

void ug_midi_in::open() {
    queue_reader_.set_position(0);
    ug_base::open();
}

void ug_midi_in::append_host_message(const midi_msg& message) {
    const uint32_t masked =
        (message.message & 0xFFu) | (message.message & 0x7F00u) | (message.message & 0x7F0000u);
    queue_.push(message.time, masked);
}

void ug_midi_in::run_block(int sample_count) {
    const sample_time block_end = clock() + sample_count;
    bool pushed = false;
    while (!queue_reader_.is_empty() && queue_reader_.peek().time < block_end) {
        midi_msg message = queue_reader_.next();
        if (message.message == kActiveSensing) {
            continue;
        }
        // A late message goes out at the block's first sample: with the clock at 512, a stamp of
        // 500 becomes 512.
        if (message.time < clock()) {
            message.time = clock();
        }
        output_.push(message);
        pushed = true;
    }
    if (pushed) {
        get_plug(kMidiDataPlug)->WakeDownstream();
    }
    ug_base::run_block(sample_count);
}
