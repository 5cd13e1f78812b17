/*
 * Implements the feature's half of the link: the list of bound controls, their release when the
 * feature dies, and the refresh that follows each stored value.
 */
#include "document/generic_feature.h"

#include <algorithm>

#include "document/generic_control.h"

generic_feature::~generic_feature() {
    while (!controls_.empty()) {
        generic_control* control = controls_.front();
        // The entry goes before the control is told, and the front is read afresh each round, so
        // feature_gone may change the list.
        controls_.erase(controls_.begin());
        control->feature_gone();
    }
}

void generic_feature::detach(generic_control* control) {
    std::erase(controls_, control);
}

void generic_variable::refresh_controls() {
    // A refresh may bind or unbind controls; walk a copy of the list as it was.
    const std::vector<generic_control*> bound = controls_;
    for (generic_control* control : bound)
        control->refresh();
}

void variable_float_normalised2::set(float value) {
    // Stored before the refresh, since the controls read the value back through get().
    value_ = value;
    refresh_controls();
}

void variable_text::set(std::string_view text) {
    value_ = std::string(text);
    refresh_controls();
}

bool generic_event::accepts(const generic_control* control) const {
    return dynamic_cast<const event_trigger_control*>(control) != nullptr;
}
