/*
 * Incoming controller messages become normalised values and reach the filed controls as events;
 * the sending side splits a control's value back into messages. The decoder's result holds a list
 * index and the selected NRPN and RPN numbers, the same values dispatch_controller filters by.
 * Filing uses a link inside the control, so a control sits in at most one list at a time. A
 * changed controller id moves the control to another list only once it is registered again.
 */
#include "engine/midi_automation.h"

#include <algorithm>
#include <bit>

#include "engine/helpers.h"
#include "engine/ug_control.h"

namespace {

constexpr int kDataByteMask = 0x7F;
constexpr int kHighestController = 127;
constexpr int kLowHalfOffset = 32;  // controller n + 32 carries the lower half of n

}  // namespace

// --- midi_controller_lists ---

midi_controller_lists::~midi_controller_lists() {
    // Resets every link, so a control that outlives the lists keeps no pointer to them.
    clear();
}

int midi_controller_lists::list_index_for(int controller_id) {
    if (controller_id == kControllerNrpn || controller_id == kControllerRpn) {
        return kControllerDataEntry;
    }
    return controller_id >= 0 && controller_id <= kHighestController ? controller_id : -1;
}

void midi_controller_lists::register_control(ug_control* control) {
    if (!control) {
        return;
    }
    // Unlinking comes before the id is looked up, so a control whose new id files nowhere ends up
    // in no list instead of staying in its old one.
    if (control->list_link_.lists) {
        control->list_link_.lists->remove_control(control);
    }
    const int index = list_index_for(control->get_controller_id());
    if (index < 0) {
        return;
    }
    list& filed = lists_[static_cast<size_t>(index)];
    controller_list_link& link = control->list_link_;
    link.lists = this;
    link.index = index;
    link.previous = filed.tail;
    link.next = nullptr;
    (filed.tail ? filed.tail->list_link_.next : filed.head) = control;
    // tail moves last, because the line above still needs the old last control to link from.
    filed.tail = control;
}

// Works after the controller id has changed: remove_control unlinks by the index stored in the
// link, and only register_control reads the new id.
void midi_controller_lists::reregister_control(ug_control* control) {
    remove_control(control);
    register_control(control);
}

// Unlinks without walking the list. Where a neighbour is missing, the control stood at that end,
// so head or tail takes the other neighbour; for a sole control both become null.
void midi_controller_lists::remove_control(ug_control* control) {
    if (!control || control->list_link_.lists != this) {
        return;
    }
    controller_list_link& link = control->list_link_;
    list& filed = lists_[static_cast<size_t>(link.index)];
    (link.previous ? link.previous->list_link_.next : filed.head) = link.next;
    (link.next ? link.next->list_link_.previous : filed.tail) = link.previous;
    // The empty link makes a second removal do nothing.
    link = controller_list_link{};
}

void midi_controller_lists::clear() {
    for (list& filed : lists_) {
        for (ug_control* control = filed.head; control;) {
            // Read before the link is reset, which would otherwise end the walk at the first
            // control.
            ug_control* next = control->list_link_.next;
            control->list_link_ = controller_list_link{};
            control = next;
        }
        filed = list{};
    }
}

void midi_controller_lists::dispatch_controller(sample_time time, int index, int rpn, int nrpn,
                                                float value) const {
    if (index < 0 || index >= kListCount) {
        return;
    }
    // The float travels as its bit pattern: 1.0 arrives as 0x3F800000, while a plain integer
    // conversion would turn 0.5 into 0.
    const intptr_t bits = static_cast<intptr_t>(std::bit_cast<uint32_t>(value));
    for (ug_control* control = lists_[static_cast<size_t>(index)].head; control;) {
        // Read the link first: the event handling below never refiles, but stay safe.
        ug_control* next = control->list_link_.next;
        const int id = control->get_controller_id();
        // List 9 mixes controls assigned to 9, 99 and 101. With NRPN 300 selected the decoder
        // reports rpn -1, so controls on 9 and those on 99 with number 300 take the value, but one
        // on 101 with number 300 does not.
        const bool takes = (id != kControllerNrpn || control->get_nrpn() == nrpn) &&
                           (id != kControllerRpn || control->get_nrpn() == rpn);
        if (takes) {
            control->queue_event(time, UET_MIDI_CONTROLLER, index, bits, 0, true);
        }
        control = next;
    }
}

ug_control* midi_controller_lists::first(int index) const {
    return index >= 0 && index < kListCount ? lists_[static_cast<size_t>(index)].head : nullptr;
}

ug_control* midi_controller_lists::next(const ug_control* control) {
    return control ? control->list_link().next : nullptr;
}

int midi_controller_lists::count(int index) const {
    int n = 0;
    for (const ug_control* control = first(index); control; control = next(control)) {
        ++n;
    }
    return n;
}

// --- midi_automation_decoder ---

std::optional<controller_dispatch> midi_automation_decoder::on_controller(int controller,
                                                                          int value) {
    controller &= kDataByteMask;
    value &= kDataByteMask;
    int index = controller;
    int fourteen_bits = 0;
    // Each half of a pair gives its own dispatch, combined with the other half as last held. From
    // a zero holder, 64 on controller 7 gives 8192 / 16256, about 0.504; 32 on controller 39 then
    // gives 8224 / 16256, about 0.506.
    if (controller < kFourteenBitControllers) {
        midi14_set_msb(holders_[static_cast<size_t>(controller)], value);
        fourteen_bits = holders_[static_cast<size_t>(controller)];
    } else if (controller < kFourteenBitControllers + kLowHalfOffset) {
        index = controller - kLowHalfOffset;
        midi14_set_lsb(holders_[static_cast<size_t>(index)], value);
        fourteen_bits = holders_[static_cast<size_t>(index)];
    } else {
        switch (controller) {
            case kControllerNrpnLsb:
                midi14_set_lsb(nrpn_, value);
                // Dropping the other kind of number keeps later data entry from also reaching
                // controls of the kind selected before.
                rpn_ = -1;
                return std::nullopt;
            case kControllerNrpn:
                midi14_set_msb(nrpn_, value);
                rpn_ = -1;
                return std::nullopt;
            case kControllerRpnLsb:
                midi14_set_lsb(rpn_, value);
                nrpn_ = -1;
                return std::nullopt;
            case kControllerRpn:
                midi14_set_msb(rpn_, value);
                nrpn_ = -1;
                return std::nullopt;
            default:
                // No lower half exists for these controllers, so the seven bits become the upper
                // half: 127 gives 16256 and exactly 1.0.
                fourteen_bits = value << 7;
                break;
        }
    }
    controller_dispatch dispatch;
    dispatch.index = index;
    dispatch.rpn = rpn_;
    dispatch.nrpn = nrpn_;
    // With both halves at 127 the holder is 16383, above full scale; the cap keeps the result at
    // 1.0.
    dispatch.value = static_cast<float>(std::min(fourteen_bits, kMidi14FullScale)) /
                     static_cast<float>(kMidi14FullScale);
    return dispatch;
}

int midi_automation_decoder::fourteen_bit_value(int controller) const {
    return controller >= 0 && controller < kFourteenBitControllers
               ? holders_[static_cast<size_t>(controller)]
               : 0;
}

// --- sending ---

control_change_messages encode_control_change(int controller_id, int number, float value) {
    control_change_messages out;
    if (controller_id < 0 || controller_id > kHighestController) {
        return out;
    }
    // The mask lets a caller pass a whole parameter number to send its lower seven bits.
    auto send = [&out](int controller, int data) {
        out.messages[static_cast<size_t>(out.count++)] = {
            static_cast<uint8_t>(controller), static_cast<uint8_t>(data & kDataByteMask)};
    };
    // Number 300 goes out as 2 on controller 99 and 44 on 98, as 2 x 128 + 44 = 300. It must
    // precede the value, because data entry applies to the number selected at that moment. With
    // the pair on 9 and 41 this fills all four message slots.
    if (controller_id == kControllerNrpn || controller_id == kControllerRpn) {
        send(controller_id, number >> 7);
        send(controller_id - 1, number);
        controller_id = kControllerDataEntry;
    }
    // 0.5 becomes 8128, sent as 63 and then 64.
    const int fourteen_bits = normalised_to_midi14(value);
    send(controller_id, midi14_msb(fourteen_bits));
    if (controller_id < kFourteenBitControllers) {
        send(controller_id + kLowHalfOffset, midi14_lsb(fourteen_bits));
    }
    return out;
}
