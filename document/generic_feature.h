// Features: what a module offers free panel controls to bind to. A value feature holds a float
// or a text that its bound controls show; an event feature runs a command of the module. A
// feature knows every control bound to it, tells them to refresh when its value changes, and
// lets them go when it dies, so no control keeps a pointer to a dead feature. GUI thread only:
// values from the audio thread reach a feature through its module's refresh step.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class generic_control;

class generic_feature {
public:
    generic_feature() = default;
    generic_feature(const generic_feature&) = delete;
    generic_feature& operator=(const generic_feature&) = delete;
    // Lets every bound control go, from the front of the list.
    virtual ~generic_feature();
    // Removes every entry of the control.
    virtual void detach(generic_control* control);

    // A second attach of the same control makes a second entry.
    void attach(generic_control* control) { controls_.push_back(control); }
    const std::vector<generic_control*>& controls() const { return controls_; }

protected:
    std::vector<generic_control*> controls_;  // not owned, in binding order
};

class generic_variable : public generic_feature {
public:
    // Each bound control's refresh, in binding order.
    void refresh_controls();
};

class variable_float_normalised : public generic_variable {
public:
    virtual void set(float value) = 0;
    virtual float get() const = 0;
};

// A float value of its own (0 at first); setting it refreshes the bound controls.
class variable_float_normalised2 : public variable_float_normalised {
public:
    void set(float value) override;
    float get() const override { return value_; }

private:
    float value_ = 0.0f;
};

// A text value of its own (empty at first); setting it refreshes the bound controls.
class variable_text : public generic_variable {
public:
    virtual void set(std::string_view text);
    virtual std::string get() const { return value_; }

private:
    std::string value_;
};

class generic_event : public generic_feature {
public:
    virtual void fire() {}
    // Event triggers only.
    virtual bool accepts(const generic_control* control) const;
};

// An event that runs one command of its module (the module outlives the feature it embeds).
class feature_event_cug : public generic_event {
public:
    explicit feature_event_cug(std::function<void()> command) : command_(std::move(command)) {}
    void fire() override {
        if (command_)
            command_();
    }

private:
    std::function<void()> command_;
};
