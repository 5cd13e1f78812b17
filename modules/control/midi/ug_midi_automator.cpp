/*
 * Feeds incoming controller messages to a decoder and hands each finished result to the container
 * around the unit. The decoder keeps its state between messages, so one message may yield no
 * result. Nothing here writes to either output.
 */
#include "modules/control/midi/ug_midi_automator.h"

#include "engine/ug_container.h"

namespace {

constexpr uint32_t kControlChange = 0xB0;
constexpr const char* kRoutingHint =
    "Allows routing setup to position this ug correctly in sortorder";

}  // namespace

ug_midi_automator::ug_midi_automator() {
    set_flag(UGF_SORT_PLUS_200, true);
}

ug_midi_automator::~ug_midi_automator() = default;

std::unique_ptr<ug_base> ug_midi_automator::create_instance() const {
    return std::make_unique<ug_midi_automator>();
}

// The order of the entries must match the pin constants 0 to 3 of the class.
void ug_midi_automator::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(&channel_, "Channel", DR_IN, DT_ENUM, "0", kChannelList,
                      IO_AUDIO_INPUT_MARK | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel selection");
    pins.emplace_back(&reader_, "MIDI In", DR_IN, DT_MIDI, "0", "", 0u,
                      "Use this to automate the controls from a MIDI sequence");
    pins.emplace_back(&midi_out_, "MIDI Out", DR_OUT, DT_MIDI, "", "", 0u,
                      "Sends MIDI controller messages when control is changed");
    pins.emplace_back(&hidden_out_, "Hidden Output", DR_OUT, DT_MIDI, "0", "", IO_HIDDEN,
                      kRoutingHint);
}

void ug_midi_automator::run_block(int sample_count) {
    // The routine is swapped before the base runs, so the base call already finds the idle one.
    if (reader_.is_empty()) {
        set_process_routine(&ug_midi_automator::process_idle);
    }
    ug_midi_device::run_block(sample_count);
}

void ug_midi_automator::on_midi_data(sample_time time, uint32_t message) {
    if ((message & 0xF0) != kControlChange || (message & 0xFF) >= 0xF0) {
        return;
    }
    // The status sits in the low byte with the data bytes above it: 0x4007B0 is controller 7 with
    // value 64.
    const int controller = static_cast<int>((message >> 8) & 0x7F);
    const int value = static_cast<int>((message >> 16) & 0x7F);
    const std::optional<controller_dispatch> dispatch = decoder_.on_controller(controller, value);
    if (!dispatch) {
        return;
    }
    // Outside a ug_container the cast gives null and the result is dropped, though the decoder has
    // already taken the message in.
    if (auto* box = dynamic_cast<ug_container*>(container())) {
        box->dispatch_controller(time, dispatch->index, dispatch->rpn, dispatch->nrpn,
                                 dispatch->value);
    }
}
