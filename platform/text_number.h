// Text <-> number conversions that ignore whatever locale the host has set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vl {

// "%d"
std::string format_int(long long value);
// "%x" (lower-case hex, no prefix)
std::string format_hex(unsigned long long value);
// "%.<decimals>f"; format_fixed(v, 6) is "%f". Non-finite values print as "0.000000"-style zero.
std::string format_fixed(double value, int decimals = 6);
// "%g" with the given significant digits.
std::string format_general(double value, int precision = 6);

// strtod-style prefix parse in the C locale: leading blanks, optional sign, digits, fraction,
// exponent. Text that is not a number, and any non-finite result ("nan", "inf", overflow), reads as 0.
double parse_double(std::string_view text);
// atoi-style prefix parse: leading blanks, optional sign, decimal digits; saturates at the
// 64-bit range; anything else reads as 0.
long long parse_int(std::string_view text);
// True when the whole text (blanks around it allowed) is one decimal number.
bool is_number(std::string_view text);

}  // namespace vl
