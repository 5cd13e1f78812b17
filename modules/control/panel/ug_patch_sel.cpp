#include "modules/control/panel/ug_patch_sel.h"

#include <algorithm>

#include "engine/uplug.h"
#include "engine/voice_list.h"

ug_patch_sel::ug_patch_sel() {
    set_process_routine(&ug_base::process_idle);
}

std::unique_ptr<ug_base> ug_patch_sel::create_instance() const {
    return std::make_unique<ug_patch_sel>();
}

void ug_patch_sel::describe_plugs(std::vector<InterfaceObject>& pins) {
    ug_midi_device::describe_plugs(pins);
    pins.emplace_back(&out_, "MIDI Out", DR_OUT, DT_MIDI, "", "", 0u,
                      "Transmits MIDI Program change messages");
}

void ug_patch_sel::on_ui_notify(int code, int value) {
    if (code == kNotifySendProgram) {
        send_program();
        return;
    }
    ug_midi_device::on_ui_notify(code, value);
}

void ug_patch_sel::run_block(int sample_count) {
    if (reader_.is_empty()) {
        set_process_routine(&ug_base::process_idle);
    }
    ug_midi_device::run_block(sample_count);
}

void ug_patch_sel::on_midi_data(sample_time, uint32_t message) {
    if ((message & 0xF0u) != 0xC0u) {
        return;
    }
    const int program = static_cast<int>((message >> 8) & 0x7Fu);
    if (program == current_program()) {
        return;
    }
    set_current_program(program);
    send_program();
    request_gui_refresh();
}

void ug_patch_sel::send_program() {
    if (!is_open()) {
        return;
    }
    // A program change carries 7 bits; a larger number would spill into the next byte.
    const int program = current_program() & 0x7F;
    const uint32_t message = 0xC0u + static_cast<uint32_t>(std::max<int>(channel_, 0) & 0x0F) +
                             256u * static_cast<uint32_t>(program);
    out_.push(clock(), message);
    UPlug* out = get_plug(kMidiOutPlug);
    out->TransmitState(clock(), ST_ONE_OFF);
    out->WakeDownstream();
    // The units of a container without a note source of its own play in the voices of the
    // container that holds it: every container up the chain is asked for them.
    for (ug_base* holder = parent(); holder != nullptr; holder = holder->parent()) {
        if (auto* voices = dynamic_cast<VoiceList*>(holder)) {
            voices->QueueProgramChange(parent(), current_program(), clock());
        }
    }
}
