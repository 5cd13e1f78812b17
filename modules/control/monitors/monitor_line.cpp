/*
 * Appends text and formatted numbers to a fixed buffer; every formatter builds its digits in a
 * local array and passes them through text(), the one place that cuts.
 */
#include "modules/control/monitors/monitor_line.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

monitor_line& monitor_line::text(std::string_view part) {
    // length_ never exceeds kCapacity, so the subtraction cannot wrap; a full line adds nothing.
    const size_t n = std::min(part.size(), kCapacity - length_);
    if (n > 0) {
        std::memcpy(buffer_.data() + length_, part.data(), n);
        length_ += n;
    }
    return *this;
}

monitor_line& monitor_line::number(int64_t value, int width, bool zero_pad) {
    char digits[32];
    // The width limit of 24 and the 20 characters of the longest int64_t both fit in digits.
    const int n = std::snprintf(digits, sizeof digits, zero_pad ? "%0*lld" : "%*lld",
                                std::clamp(width, 0, 24), static_cast<long long>(value));
    return text({digits, static_cast<size_t>(std::max(n, 0))});
}

monitor_line& monitor_line::hex(uint32_t value, int width) {
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%0*x", std::clamp(width, 0, 8),
                                static_cast<unsigned>(value));
    return text({digits, static_cast<size_t>(std::max(n, 0))});
}

monitor_line& monitor_line::fixed(double value, int decimals) {
    // The largest double needs 309 digits before the point.
    char digits[400];
    // Sign, 309 digits, point and at most 17 decimals make 328 characters.
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value,
                                            std::chars_format::fixed, std::clamp(decimals, 0, 17));
    if (error != std::errc()) {
        return text("?");
    }
    return text({digits, static_cast<size_t>(end - digits)});
}
