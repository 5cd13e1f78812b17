// The live value of a plug that panel controls can follow: a text for DT_TEXT plugs, a
// normalised float (a tenth of the volts) for DT_AUDIO plugs. While a plug has one, its value
// text is read from the holder. The features that panel controls bind to are built on it.
#pragma once

#include <string>
#include <string_view>

class PlugValueHolder {
public:
    explicit PlugValueHolder(int data_type) : data_type_(data_type) {}

    int datatype() const { return data_type_; }
    const std::string& text() const { return text_; }
    float value() const { return value_; }
    void set_text(std::string_view text) { text_ = std::string(text); }
    void set_value(float value) { value_ = value; }

private:
    int data_type_;
    std::string text_;
    float value_ = 0.0f;
};
