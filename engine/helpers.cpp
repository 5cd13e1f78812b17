/*
 * Converts time, text, numbers, byte order and 14-bit MIDI values for callers that need a result
 * even from bad input. No function keeps state between calls, so order does not matter, and the
 * only outside thing consulted is the file system, when a path is tested. Unusable arguments are
 * answered with a fixed result such as 0, false or a placeholder name. Floating-point parsing and
 * number formatting go through the vl functions, while integer parsing does its own base and
 * saturation handling.
 */
#include "engine/helpers.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/text_number.h"

int64_t samples_to_ms(int64_t samples, int64_t sample_rate) {
    if (sample_rate <= 0)
        return 0;
    // 66150 samples at 44100 give 1000 + 22050000 / 44100 = 1500. The fraction of a millisecond is
    // dropped, so a round trip through ms_to_samples can lose samples.
    return (samples / sample_rate) * 1000 + ((samples % sample_rate) * 1000) / sample_rate;
}

int64_t ms_to_samples(int64_t ms, int64_t sample_rate) {
    if (sample_rate <= 0)
        return 0;
    return sample_rate * (ms / 1000) + (sample_rate * (ms % 1000)) / 1000;
}

float string_to_float(std::string_view text) {
    const double value = vl::parse_double(text);
    // Checked as a double before narrowing, because converting a value outside float's range is
    // undefined: 1e39 gives 0.
    if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return 0.0f;
    return static_cast<float>(value);
}

int string_to_int(std::string_view text, int base) {
    if (base < 0 || base == 1 || base > 36)
        return 0;
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // The prefix counts only when a hex digit follows it, so "0xg" reads as the digit 0 and stops
    // at the x.
    const bool hex_prefix = i + 2 < text.size() && text[i] == '0' &&
                            (text[i + 1] == 'x' || text[i + 1] == 'X') &&
                            std::isxdigit(static_cast<unsigned char>(text[i + 2]));
    if (base == 0) {
        if (hex_prefix) {
            base = 16;
        } else if (i < text.size() && text[i] == '0') {
            base = 8;
        } else {
            base = 10;
        }
    }
    if (base == 16 && hex_prefix)
        i += 2;
    long long magnitude = 0;
    // The negative side reaches one further: 2147483648 against 2147483647.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (std::isalpha(c)) {
            digit = std::tolower(c) - 'a' + 10;
        } else {
            break;
        }
        if (digit >= base)
            break;
        // Clamping after each digit keeps the next product far inside long long, however many
        // digits follow.
        magnitude = std::min(limit, magnitude * base + digit);
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

std::string int_to_string(long long value) {
    return vl::format_int(value);
}

std::string float_to_string(double value) {
    return vl::format_fixed(value, 6);
}

size_t copy_to_buffer(std::string_view text, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0)
        return 0;
    const size_t n = std::min(text.size(), size - 1);
    if (n > 0)
        std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

std::string underscores_to_spaces(std::string_view text) {
    std::string result(text);
    std::replace(result.begin(), result.end(), '_', ' ');
    return result;
}

int32_t fourcc_from_text(std::string_view text) {
    std::string padded(text);
    // Four blanks guarantee four characters even for empty text; "ab" becomes 0x61622020.
    padded += "    ";
    int64_t code = 0;
    for (int k = 0; k < 4; ++k)
        code = code * 256 + static_cast<signed char>(padded[k]);
    // Negative bytes borrow from the byte above, as the sum always did; wrap to 32 bits.
    return static_cast<int32_t>(static_cast<uint32_t>(code));
}

bool file_exists(std::string_view path) {
    if (path.empty())
        return false;
    const std::string name(path);
    std::error_code error;
    // Some platforms let a folder be opened as a stream, so folders are ruled out first. The
    // error_code overload does not throw on a failed query; the open below then decides.
    if (std::filesystem::is_directory(name, error))
        return false;
    std::ifstream file(name, std::ios::binary);
    return file.is_open();
}

void swap_bytes_32(uint32_t* words, size_t count) {
    if (words == nullptr)
        return;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t w = words[i];
        words[i] = (w >> 24) | ((w >> 8) & 0x0000FF00u) | ((w << 8) & 0x00FF0000u) | (w << 24);
    }
}

std::string_view event_type_name(int type) {
    static constexpr std::string_view kNames[] = {
        "UET_STAT_CHANGE", "UET_SUSPEND",   "UET_MIDI",        "UET_RUN_FUNCTION",
        "UET_IO_FUNC",     "UET_UI_NOTIFY", "UET_PROG_CHANGE",
    };
    if (type < 0 || type >= static_cast<int>(std::size(kNames)))
        return "UnKnowen";
    return kNames[type];
}

std::string_view state_name(int state) {
    static constexpr std::string_view kNames[] = {"ST_STOP", "ST_ONE_OFF", "ST_RUN"};
    if (state < 0 || state >= static_cast<int>(std::size(kNames)))
        return "GetStatString ERROR";
    return kNames[state];
}

void midi14_set_lsb(int16_t& holder, int byte) {
    // The mask also drops the two bits above the 14-bit value.
    holder = static_cast<int16_t>((holder & 0x3F80) + (byte & 0x7F));
}

void midi14_set_msb(int16_t& holder, int byte) {
    holder = static_cast<int16_t>(((byte & 0x7F) << 7) | (holder & 0x7F));
}

float midi14_to_normalised(int16_t value) {
    // Not clamped: 16383 gives about 1.008.
    return value * (1.0f / kMidi14FullScale);
}

int normalised_to_midi14(float x) {
    if (!(x > 0.0f))
        return 0;  // also NaN
    if (x >= 1.0f)
        return kMidi14FullScale;
    // 0.5 gives 8128, which splits into the halves 63 and 64.
    return static_cast<int>(std::lround(x * kMidi14FullScale));
}
