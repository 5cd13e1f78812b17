// A property a skin-picture control offers free panel controls to bind: a control of the
// binding's kind (a normalised float, a text) that calls back into its owner when the bound
// feature's value changes.
#pragma once

#include <functional>
#include <utility>

#include "document/generic_control.h"

template <class Owner, class Control>
class control_addin : public Control {
public:
    explicit control_addin(std::function<void()> changed) : changed_(std::move(changed)) {}
    void refresh() override {
        if (changed_)
            changed_();
    }

private:
    std::function<void()> changed_;
};
