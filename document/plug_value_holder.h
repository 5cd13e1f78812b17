// The live value of a plug that panel controls can follow: a text feature for DT_TEXT plugs, a
// normalised float feature (a tenth of the volts) for DT_AUDIO plugs. While a plug has one, its
// value text is read from the holder, and controls bound to the feature refresh when it changes.
#pragma once

#include <string>
#include <string_view>

#include "document/generic_feature.h"

class PlugValueHolder {
public:
    explicit PlugValueHolder(int data_type) : data_type_(data_type) {}

    int datatype() const { return data_type_; }
    std::string text() const { return text_.get(); }
    float value() const { return float_.get(); }
    void set_text(std::string_view text) { text_.set(text); }
    void set_value(float value) { float_.set(value); }
    // The feature of the holder's kind.
    generic_variable* feature();
    variable_text* text_feature() { return &text_; }
    variable_float_normalised2* float_feature() { return &float_; }

private:
    int data_type_;
    variable_text text_;
    variable_float_normalised2 float_;
};
