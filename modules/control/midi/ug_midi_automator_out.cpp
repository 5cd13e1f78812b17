/*
 * Encodes a control's move as controller messages and pushes them into the output ring within the
 * caller's own call, not from a block routine. The last time sent is kept so that stamps in the
 * ring do not run backwards.
 */
#include "modules/control/midi/ug_midi_automator_out.h"

#include <algorithm>

#include "engine/uplug.h"
#include "modules/control/midi/ug_midi_automator.h"

namespace {

constexpr uint8_t kControlChange = 0xB0;
constexpr const char* kRoutingHint =
    "Allows routing setup to position this ug correctly in sortorder";

}  // namespace

ug_midi_automator_out::ug_midi_automator_out() {
    set_process_routine(&ug_midi_automator_out::process_idle);
}

ug_midi_automator_out::~ug_midi_automator_out() = default;

std::unique_ptr<ug_base> ug_midi_automator_out::create_instance() const {
    return std::make_unique<ug_midi_automator_out>();
}

void ug_midi_automator_out::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(&midi_out_, "MIDI Out", DR_OUT, DT_MIDI, "", "", 0u,
                      "Sends MIDI controller messages when control is changed");
    pins.emplace_back(&hidden_in_, "Hidden Input", DR_IN, DT_MIDI, "0", "", IO_HIDDEN,
                      kRoutingHint);
}

void ug_midi_automator_out::send_control_change(sample_time time, int controller_id, int number,
                                                float value) {
    // The count is tested first, so get_plug is not asked for a plug that does not exist yet.
    UPlug* out = plug_count() > kMidiOutPlug ? get_plug(kMidiOutPlug) : nullptr;
    if (controller_id < 0 || !out || !out->IsConnected() || !is_open()) {
        return;
    }
    wake();
    // Equal stamps pass: after a send at 1000, another at 1000 goes out and one at 999 is dropped.
    if (time < last_sent_ || time < clock()) {
        return;
    }
    last_sent_ = time;
    // Negative channels become 0 before the mask, because -1 & 0x0F would give 15. Channel 2 makes
    // the status 0xB2.
    const int channel = automator_ ? std::max(automator_->channel(), 0) : 0;
    const auto status = static_cast<uint8_t>(kControlChange | (channel & 0x0F));
    const control_change_messages messages = encode_control_change(controller_id, number, value);
    // The messages of one move share a stamp, so only their order in the ring keeps the sequence
    // the encoder gave them.
    for (int i = 0; i < messages.count; ++i) {
        const controller_message& m = messages.messages[static_cast<size_t>(i)];
        midi_out_.push(time, pack_midi(status, m.controller, m.value));
    }
    out->TransmitState(clock(), ST_ONE_OFF);
    out->WakeDownstream();
}
