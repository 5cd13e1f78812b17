/*
 * Carries a control's value between the panel, incoming events and the container that files the
 * control. Notifications and program changes end in on_patch_change(), and controller events in
 * set_normalised(); both do nothing here, because subclasses hold the value. Where a move must be
 * announced, report_change() hands the control to the registry after the recall. Filing under a
 * controller id follows the unit's life: open() files it, a new id files it again and the
 * destructor takes it out.
 */
#include "engine/ug_control.h"

#include <algorithm>
#include <bit>

#include "engine/connector.h"
#include "engine/midi_controller_names.h"
#include "engine/ug_container_link.h"
#include "engine/uplug.h"

namespace {

constexpr int kNoController = -1;
constexpr int kHighestControllerId = 127;

}  // namespace

ug_control::ug_control() {
    set_process_routine(&ug_base::process_idle);
}

ug_control::~ug_control() {
    if (list_link_.lists) {
        list_link_.lists->remove_control(this);
    }
}

void ug_control::on_ui_notify(int code, int value) {
    wake();
    switch (code) {
        case kNotifyRecallAndReport:
            // The recall comes first, so that the report passes on the control with its new value;
            // -1 stands for the current program.
            on_patch_change(-1, true);
            report_change();
            break;
        case kNotifyRecall:
            on_patch_change(-1, false);
            break;
        default:
            ug_base::on_ui_notify(code, value);
            break;
    }
}

void ug_control::handle_event(ug_event* event) {
    switch (event->event_type) {
        case UET_PROG_CHANGE:
            on_program_change(-1, static_cast<int>(event->parm1));
            break;
        case UET_MIDI_CONTROLLER:
            // parm2 holds the bit pattern of a float, not a number: 0x3F800000 arrives as 1.0,
            // where a plain conversion would give 1065353216. Nothing is reported on this path.
            set_normalised(std::bit_cast<float>(static_cast<uint32_t>(event->parm2)));
            break;
        default:
            ug_base::handle_event(event);
            break;
    }
}

void ug_control::on_plug_state_change(sample_time time, connector* wire, state_type state) {
    if (wire && wire->to == get_plug(kControllerIdPlug)) {
        if (ug_control_registry* container = registry()) {
            container->reregister_control(this);
        }
    }
    ug_base::on_plug_state_change(time, wire, state);
}

void ug_control::describe_plugs(std::vector<InterfaceObject>& pins) {
    // The order fixes the plug numbers, which must match the constants in the header:
    // on_plug_state_change() recognises the id by position 3.
    pins.emplace_back(&unused_channel_, "Channel", DR_IN, DT_ENUM, "0",
                      "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
                      IO_HIDDEN | IO_IGNORE_PROGRAM_CHANGE | IO_AUDIO_INPUT_MARK, "MIDI Channel");
    pins.emplace_back(&unused_midi_in_, "MIDI In", DR_IN, DT_MIDI, "0", "", IO_HIDDEN,
                      "Use this to automate the control from a MIDI sequence");
    // No holder: the plug carries the engine's shared empty ring.
    pins.emplace_back(nullptr, "MIDI Out", DR_OUT, DT_MIDI, "", "", IO_HIDDEN,
                      "Sends MIDI controller messages when control is changed");
    pins.emplace_back(&controller_id_, "MIDI Controller ID", DR_PARAMETER, DT_ENUM, "-1",
                      std::string(kMidiControllerIdList), IO_AUDIO_INPUT_MARK,
                      "Sets which MIDI controller this sends/responds to");
    pins.emplace_back(
        &ignore_program_change_, "Ignore Program Change", DR_PARAMETER, DT_BOOL, "0", "", 0u,
        "Prevents this control responding to patch changes from 'Patch Select' module");
    pins.emplace_back(&nrpn_, "MIDI NRPN", DR_PARAMETER, DT_ENUM, "0", "range 0,16255", 0u,
                      "Used with Controller 99 and 101 to provide user definable controllers");
}

void ug_control::open() {
    ug_base::open();
    if (ug_control_registry* container = registry()) {
        // Refiling instead of registering keeps a control that is already filed from being listed
        // twice.
        container->reregister_control(this);
    }
}

void ug_control::on_program_change(int, int program) {
    if (ignore_program_change_) {
        return;
    }
    on_patch_change(program, false);
    report_change();
}

int ug_control::get_controller_id() const {
    // A stored 130 gives -1, while 127 passes unchanged.
    return controller_id_ >= kNoController && controller_id_ <= kHighestControllerId
               ? controller_id_
               : kNoController;
}

int ug_control::get_nrpn() const {
    // The explicit int is needed because the int16_t member and the int bounds would not deduce to
    // one type. A stored -5 gives 0.
    return std::clamp<int>(nrpn_, 0, kHighestNrpnNumber);
}

void ug_control::on_patch_change(int, bool) {}

bool ug_control::set_normalised(float) {
    return false;
}

std::string ug_control::get_value_text() const {
    return {};
}

float ug_control::get_normalised() const {
    return 0.0f;
}

ug_control_registry* ug_control::registry() const {
    // The container link wins over the parent; a failed or null cast ends as null, so callers test
    // the result.
    if (auto* found = dynamic_cast<ug_control_registry*>(container())) {
        return found;
    }
    return dynamic_cast<ug_control_registry*>(parent());
}

void ug_control::report_change() {
    if (ug_control_registry* container = registry()) {
        container->on_control_changed(clock(), this);
    }
}
