// variable_float_normalised_addin: a normalised float feature whose value lives in its owning
// parameter: free panel controls bound to it set and read the parameter's normalised value, so
// their edits reach the parameter's listeners (and the host) as the panel's own widgets' do.
#pragma once

#include "document/generic_feature.h"
#include "document/generic_parameter.h"

class variable_float_normalised_addin : public variable_float_normalised {
public:
    explicit variable_float_normalised_addin(generic_parameter& owner) : owner_(owner) {}
    void set(float value) override { owner_.set_normalised(value); }
    float get() const override { return owner_.get_normalised(); }

private:
    generic_parameter& owner_;
};
