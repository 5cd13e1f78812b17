// How a dialog reads a number field: an integer in decimal, with leading blanks and a sign, and
// nothing after it; and the messages shown for a field that holds no integer, or one outside
// its range.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vl::gui {

inline constexpr const char* kNotAnIntegerMessage = "Please enter an integer.";

// "Please enter an integer between 1 and 128."
std::string out_of_range_message(int low, int high);

// The field's integer; none for anything else (empty, trailing characters, too large).
std::optional<int> parse_dialog_int(std::string_view text);

// What reading a field in a range gives: its value, or the message for it.
struct FieldCheck {
    std::optional<int> value;
    std::string message;
};
FieldCheck check_int_field(std::string_view text, int low, int high);

}  // namespace vl::gui
