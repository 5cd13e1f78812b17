// One line of monitor text being put together on the audio thread: a fixed buffer, no
// allocation, numbers written the same in every locale. Text beyond the buffer is cut.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

class monitor_line {
public:
    static constexpr size_t kCapacity = 192;

    monitor_line& text(std::string_view part);
    // Decimal, right-aligned in `width` characters: blanks in front, or zeros when zero_pad
    // (what "%3d" and "%05d" print).
    monitor_line& number(int64_t value, int width = 0, bool zero_pad = false);
    // Lower-case hexadecimal, zero-padded to `width` digits ("%02x"; width 0 is "%x").
    monitor_line& hex(uint32_t value, int width = 0);
    // Fixed-point with `decimals` digits after the point ("%.2f", "%f" with 6).
    monitor_line& fixed(double value, int decimals);

    std::string_view view() const { return {buffer_.data(), length_}; }
    void clear() { length_ = 0; }

private:
    std::array<char, kCapacity> buffer_{};
    size_t length_ = 0;
};
