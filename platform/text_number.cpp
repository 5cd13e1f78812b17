/*
 * Converts numbers with std::to_chars and std::from_chars, which take no notice of the locale.
 * parse_double and is_number share one prefix scanner and so agree on what a number looks like,
 * while parse_int runs its own digit loop in order to saturate. Unreadable text parses as 0, so a
 * caller that must tell it from a real zero asks is_number.
 */
#include "platform/text_number.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vl {
namespace {

// Spelled out because isspace depends on the locale and is undefined for negative char values.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view skip_blanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    return text.substr(i);
}

// Length of the longest prefix shaped like a decimal floating number; 0 when none.
size_t number_prefix_length(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    // Digits on both sides of the point are counted together, so ".5" and "5." pass while "." and
    // "-" do not.
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // The exponent is scanned with a separate index and kept only if it has digits: "2e+"
        // yields length 1, "2e+3" yields 4.
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        size_t exp_digits = 0;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j, ++exp_digits;
        if (exp_digits > 0) i = j;
    }
    return i;
}

}  // namespace

std::string format_int(long long value) {
    // A 64-bit value needs at most 20 characters with its sign, so to_chars cannot run out of
    // room.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string format_hex(unsigned long long value) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value, 16);
    return std::string(buf, r.ptr);
}

std::string format_fixed(double value, int decimals) {
    if (!std::isfinite(value)) value = 0.0;
    if (decimals < 0) decimals = 0;
    if (decimals > 60) decimals = 60;
    // The largest double has 309 integer digits; with sign, point and the 60 decimals allowed
    // above that makes 371 characters.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

std::string format_general(double value, int precision) {
    if (!std::isfinite(value)) value = 0.0;
    if (precision <= 0) precision = 1;
    if (precision > 40) precision = 40;
    char buf[128];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

double parse_double(std::string_view text) {
    std::string_view s = skip_blanks(text);
    // Limiting from_chars to this prefix keeps out "inf" and "nan", which it would otherwise
    // accept.
    size_t n = number_prefix_length(s);
    if (n == 0) return 0.0;
    const char* first = s.data();
    if (*first == '+') ++first;  // from_chars takes '-' but not '+'
    double value = 0.0;
    auto r = std::from_chars(first, s.data() + n, value);
    if (r.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is non-finite and reads as zero too.
        return 0.0;
    }
    if (r.ec != std::errc() || !std::isfinite(value)) return 0.0;
    return value;
}

long long parse_int(std::string_view text) {
    std::string_view s = skip_blanks(text);
    bool negative = false;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    unsigned long long magnitude = 0;
    // The negative range reaches one further, to 9223372036854775808.
    const unsigned long long limit = negative
        ? static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1
        : static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    bool any = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        any = true;
        unsigned digit = static_cast<unsigned>(s[i] - '0');
        // Tests magnitude * 10 + digit > limit without overflowing. With magnitude
        // 922337203685477580 and the positive limit, digit 7 fits and digit 8 saturates. Once at
        // the limit, later digits keep it there.
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            continue;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (!any) return 0;
    if (negative) {
        // This magnitude is one more than long long can hold, so it cannot be cast and then
        // negated.
        if (magnitude == limit) return std::numeric_limits<long long>::min();
        return -static_cast<long long>(magnitude);
    }
    return static_cast<long long>(magnitude);
}

bool is_number(std::string_view text) {
    std::string_view s = skip_blanks(text);
    size_t n = number_prefix_length(s);
    if (n == 0) return false;
    // Only blanks may remain: "12 " passes, "12 3" fails. The test is of shape alone, so "1e999"
    // passes although parse_double gives 0 for it.
    return skip_blanks(s.substr(n)).empty();
}

}  // namespace vl
