/*
 * Implements the control's half of the two-way link with a feature, and the typed access on top of
 * it. bind and unbind keep the control's feature pointer and the feature's control list in step,
 * while the typed classes cast the stored pointer on each use to reach the value or event.
 */
#include "document/generic_control.h"

#include "document/generic_feature.h"

generic_control::~generic_control() {
    unbind();
}

bool generic_control::bind(generic_feature* feature) {
    // The test comes before unbind, so a refused feature leaves an existing binding in place.
    if (feature == nullptr || !can_bind(feature))
        return false;
    // Leaving first also keeps a repeated bind to the same feature from making a second list
    // entry.
    unbind();
    feature_ = feature;
    feature->attach(this);
    return true;
}

void generic_control::unbind() {
    if (feature_ != nullptr)
        feature_->detach(this);
    feature_ = nullptr;
}

bool control_float_normalised::can_bind(const generic_feature* feature) const {
    return dynamic_cast<const variable_float_normalised*>(feature) != nullptr;
}

void control_float_normalised::set_value(float value) {
    // The cast gives null for an unbound control and for a feature of another type, which
    // set_feature can store without asking can_bind.
    if (auto* variable = dynamic_cast<variable_float_normalised*>(feature_))
        variable->set(value);
}

float control_float_normalised::value() const {
    const auto* variable = dynamic_cast<const variable_float_normalised*>(feature_);
    return variable != nullptr ? variable->get() : 0.0f;
}

bool control_text::can_bind(const generic_feature* feature) const {
    return dynamic_cast<const variable_text*>(feature) != nullptr;
}

void control_text::set_text(std::string_view text) {
    if (auto* variable = dynamic_cast<variable_text*>(feature_))
        variable->set(text);
}

std::string control_text::text() const {
    const auto* variable = dynamic_cast<const variable_text*>(feature_);
    return variable != nullptr ? variable->get() : std::string();
}

bool event_trigger_control::can_bind(const generic_feature* feature) const {
    return dynamic_cast<const generic_event*>(feature) != nullptr;
}

void event_trigger_control::trigger() {
    if (auto* event = dynamic_cast<generic_event*>(feature_))
        event->fire();
}
