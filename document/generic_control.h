// Controls: the widget side of a binding to a module's feature. A control is bound to at most one
// feature; when it dies while bound it asks the feature to let it go, and when the feature dies
// first the feature tells it (feature_gone). Widgets derive from these and override refresh.
// GUI thread only.
#pragma once

#include <string>
#include <string_view>

class generic_feature;

class generic_control {
public:
    generic_control() = default;
    generic_control(const generic_control&) = delete;
    generic_control& operator=(const generic_control&) = delete;
    virtual ~generic_control();
    virtual bool can_bind(const generic_feature* feature) const = 0;
    virtual void feature_gone() { feature_ = nullptr; }
    // The bound feature's value changed.
    virtual void refresh() {}

    // Stores the feature and enters the control into its list; a feature it does not accept
    // leaves it unbound. Answers whether it is bound now.
    bool bind(generic_feature* feature);
    // Leaves the bound feature (if any).
    void unbind();
    // Stores the feature without entering the control into its list (a mapper stands between).
    void set_feature(generic_feature* feature) { feature_ = feature; }
    generic_feature* feature() const { return feature_; }

protected:
    generic_feature* feature_ = nullptr;  // not owned
};

class control_float_normalised : public generic_control {
public:
    bool can_bind(const generic_feature* feature) const override;
    // Without a float feature: nothing, and the value is 0.
    void set_value(float value);
    float value() const;
};

class control_text : public generic_control {
public:
    bool can_bind(const generic_feature* feature) const override;
    // Without a text feature: nothing, and the text is empty.
    void set_text(std::string_view text);
    std::string text() const;
};

class event_trigger_control : public generic_control {
public:
    bool can_bind(const generic_feature* feature) const override;
    // Fires the bound event; nothing without one.
    void trigger();
};

// A widget that offers controls by index for free panel controls to bind.
class has_control_properties {
public:
    virtual ~has_control_properties() = default;
    virtual bool GetControl(int, std::string&, generic_control*&) { return false; }
};
