/*
 * Presents one property of a watched parameter as a parameter in its own right: the kind fixed at
 * construction picks, in each switch, which getter or setter of the watched parameter a call is
 * forwarded to. Changes come back through OnNotify, which makes this object's own listeners read
 * again. The watched pointer may be null from the start or become null later, so whatever reaches
 * through it tests it first.
 */
#include "gui/panel/param_msg_map.h"

#include "document/notification_codes.h"
#include "engine/midi_controller_names.h"
#include "engine/plug_types.h"
#include "platform/text_number.h"

ParamMsgMap::ParamMsgMap(generic_parameter* watched, int kind) : watched_(watched), kind_(kind) {
    SetFlags(VF_OWNED, true);
    if (watched_ != nullptr)
        watched_->AddListener(this);
    rect_ = {-1, -1, -1, -1};
}

ParamMsgMap::~ParamMsgMap() {
    Notify(NC_OBJECT_DYING, 0);
    if (watched_ != nullptr)
        watched_->RemoveListener(this);
}

void ParamMsgMap::OnNotify(Notifier* sender, int32_t code, intptr_t argument) {
    // The kind doubles as the notification code: a map of kind 32 reacts to code 32 and hands code
    // 31 on to the visual object.
    if (code == kind_) {
        notify_value_changed();
    } else if (code == NC_OBJECT_DYING && watched_ != nullptr &&
               sender == static_cast<Notifier*>(watched_)) {
        // Only forgotten, not unregistered, because the sender is already being destroyed; the
        // destructor then finds null and skips RemoveListener.
        watched_ = nullptr;
    } else {
        CVisualOb::OnNotify(sender, code, argument);
    }
}

bool ParamMsgMap::is_editable() const {
    switch (kind_) {
        case kName:
            return watched_ != nullptr && watched_->is_exposed();
        case kController:
        case kNrpn:
            return watched_ != nullptr;
        default:
            return false;
    }
}

std::string ParamMsgMap::get_text() const {
    if (watched_ == nullptr)
        return {};
    switch (kind_) {
        case kName:
            return watched_->get_name();
        case kValue:
            return watched_->get_display_text();
        case kController:
            return vl::format_int(watched_->midi_controller_id());
        case kNrpn:
            return vl::format_int(watched_->midi_nrpn());
        default:
            return {};
    }
}

void ParamMsgMap::set_text(std::string_view text) {
    if (watched_ == nullptr)
        return;
    // Text without leading digits reads as 0.
    const auto number = [text] { return static_cast<int>(vl::parse_int(text)); };
    // The value kind has no case, so a write to it changes nothing, in step with is_editable,
    // which is false for it.
    switch (kind_) {
        case kName:
            watched_->set_name(text);
            break;
        case kController:
            watched_->set_midi_controller_id(number());
            break;
        case kNrpn:
            watched_->set_midi_nrpn(number());
            break;
        default:
            break;
    }
}

int ParamMsgMap::datatype() const {
    // The two numeric kinds count as enums, matching choice_list, which has entries or a range for
    // just these two.
    return kind_ == kController || kind_ == kNrpn ? DT_ENUM : DT_TEXT;
}

std::string ParamMsgMap::choice_list() const {
    switch (kind_) {
        case kController:
            return "<None>=-1," + std::string(kMidiControllerIdList);
        case kNrpn:
            return "range 0,16383";
        default:
            return {};
    }
}

std::string ParamMsgMap::description() const {
    switch (kind_) {
        case kName:
            return "Parameter Name";
        case kValue:
            return watched_ != nullptr ? watched_->description() : std::string();
        case kController:
            return "Controller";
        case kNrpn:
            return "Non Registered Parameter Number";
        default:
            return {};
    }
}
