/*
 * Turns incoming MIDI into text lines for a console. run_block queues the waiting messages as
 * events, handle_event picks those out and gives every other event to the base class, and
 * print_message filters by channel, formats the line and hands it to print.
 */
#include "modules/control/monitors/ug_midi_monitor.h"

#include "engine/midi_controller_names.h"
#include "modules/control/monitors/monitor_line.h"
#include "modules/control/monitors/monitor_line_sink.h"
#include "modules/control/monitors/monitor_texts.h"

namespace {

constexpr const char* kChannelList = "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
constexpr uint32_t kSystemKind = 0xF0;

}  // namespace

std::unique_ptr<ug_base> ug_midi_monitor::create_instance() const {
    return std::make_unique<ug_midi_monitor>();
}

std::unique_ptr<ug_base> ug_midi_monitor::clone(CUGLookupList& lookup) {
    std::unique_ptr<ug_base> copy = ug_base::clone(lookup);
    // sink_ belongs to this class, so the base copy knows nothing of it; left null, print would
    // drop the copy's lines.
    static_cast<ug_midi_monitor*>(copy.get())->sink_ = sink_;
    return copy;
}

void ug_midi_monitor::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(&midi_in_, "MIDI In", DR_IN, DT_MIDI, "", "", 0u, "MIDI Input Plug");
    pins.emplace_back(&channel_, "Channel", DR_IN, DT_ENUM, "-1", kChannelList,
                      IO_AUDIO_INPUT_MARK | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel");
}

void ug_midi_monitor::open() {
    // The name table is built here, on the building thread, not on the first controller.
    build_controller_names();
    ug_base::open();
    print("Sound ON");
    set_process_routine(&ug_midi_monitor::process_idle);
}

void ug_midi_monitor::run_block(int sample_count) {
    queue_midi(midi_in_, channel_, 0);
    ug_base::run_block(sample_count);
}

void ug_midi_monitor::handle_event(ug_event* event) {
    if (event->event_type == UET_MIDI) {
        print_message(static_cast<uint32_t>(event->parm1));
        return;
    }
    ug_base::handle_event(event);
}

void ug_midi_monitor::print_message(uint32_t message) {
    const uint32_t status = message & 0xFF;
    // The low nibble of a system status is part of its type, not a channel: 0xF8 would otherwise
    // be filtered as if it were on channel value 8. For other messages 0x99 gives 9, which passes
    // when channel_ is 9 or -1.
    const bool system = (status & 0xF0) == kSystemKind;
    if (!system && channel_ != -1 && static_cast<int>(status & 0x0F) != channel_) {
        return;
    }
    monitor_line line;
    append_midi_monitor_text(line, message);
    print(line.view());
}

void ug_midi_monitor::print(std::string_view line) {
    if (sink_) {
        sink_->append_line(line);
        request_gui_refresh();
    }
}
