/*
 * Queues the channel's MIDI as events before the base runs the block, then routes each MIDI event
 * to on_midi_data and leaves other events to the base.
 */
#include "modules/control/ug_midi_device.h"

void ug_midi_device::handle_event(ug_event* event) {
    if (event->event_type == UET_MIDI) {
        on_midi_data(event->time_stamp, static_cast<uint32_t>(event->parm1));
        return;
    }
    ug_base::handle_event(event);
}

std::unique_ptr<ug_base> ug_midi_device::create_instance() const {
    return std::make_unique<ug_midi_device>();
}

void ug_midi_device::run_block(int sample_count) {
    queue_midi(reader_, channel_, 0);
    ug_base::run_block(sample_count);
}

void ug_midi_device::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(&channel_, "Channel", DR_IN, DT_ENUM, "0", kChannelList,
                      IO_AUDIO_INPUT_MARK | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel");
    pins.emplace_back(&reader_, "MIDI In", DR_IN, DT_MIDI, "0", "", 0u, "");
}

// Does nothing by default; derived units override it to act on messages.
void ug_midi_device::on_midi_data(sample_time, uint32_t) {}
