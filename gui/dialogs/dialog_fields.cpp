/*
 * Parses a dialog's number field strictly and pairs the result with a message. check_int_field
 * returns either a value with an empty message or no value with the text to show, so callers need
 * test only the value.
 */
#include "gui/dialogs/dialog_fields.h"

#include <cctype>
#include <climits>

namespace vl::gui {

std::string out_of_range_message(int low, int high) {
    return "Please enter an integer between " + std::to_string(low) + " and " +
           std::to_string(high) + ".";
}

std::optional<int> parse_dialog_int(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    const size_t digits_from = at;
    long long value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        value = value * 10 + (text[at] - '0');
        // Stops long before long long could overflow. One above INT_MAX is let through so that
        // -2147483648 can be read; without the minus sign the later range test rejects it.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return std::nullopt;
    }
    if (at == digits_from || at != text.size())
        return std::nullopt;
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return std::nullopt;
    return static_cast<int>(value);
}

FieldCheck check_int_field(std::string_view text, int low, int high) {
    const std::optional<int> value = parse_dialog_int(text);
    if (!value)
        return {std::nullopt, kNotAnIntegerMessage};
    // Both limits are allowed values.
    if (*value < low || *value > high)
        return {std::nullopt, out_of_range_message(low, high)};
    return {value, {}};
}

}  // namespace vl::gui
