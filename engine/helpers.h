// Small free functions shared across the engine, the document model and the plug-in shell: flag
// words, time conversions, text and number conversions, file-name parts, value lists, big-endian
// words, 14-bit MIDI values and the MIDI controller names.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/midi_controller_names.h"
#include "engine/value_list.h"
#include "platform/paths.h"

// File-name parts: both separators; the extension is looked for in the last path component only,
// so a dot in a folder name ("~/.vst/x") is never taken for one.
using vl::directory_part;        // up to and including the last separator
using vl::extension_of;          // after the last dot of the last component, "" when none
using vl::file_name_only;        // after the last separator
using vl::lower_case_extension;  // extension_of in lower case
using vl::strip_extension;       // without the last component's extension and its dot

// ---- Flags and comparisons -------------------------------------------------------------------

// Sets (on) or clears (off) the mask bits; answers true when the word did not change.
template <std::integral T>
bool set_flag_bits(T& flags, std::type_identity_t<T> mask, bool on) {
    const T before = flags;
    flags = on ? static_cast<T>(flags | mask) : static_cast<T>(flags & ~mask);
    return flags == before;
}

template <typename T>
bool is_equal(const T& a, const T& b) {
    return a == b;
}

// True for a subnormal float. Decided from the bits, so the answer does not change while
// denormals-are-zero is set for a process call.
inline bool is_denormal(float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    return (bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0;
}

// ---- Time ------------------------------------------------------------------------------------

// Split into whole seconds and the rest so the products stay small; a rate of 0 or below gives 0.
int64_t samples_to_ms(int64_t samples, int64_t sample_rate);
int64_t ms_to_samples(int64_t ms, int64_t sample_rate);

// ---- Text and numbers (always in the C locale) ---------------------------------------------

// The number at the start of the text (leading blanks skipped); 0 when there is none, and 0 for
// "nan", "inf" and values a float cannot hold.
float string_to_float(std::string_view text);
// The integer at the start of the text in that base (2 to 36, or 0 to take "0x"/"0" prefixes as
// strtol does; base 16 also skips a "0x"); saturates at the int range; 0 for no digits or a base
// that is not valid.
int string_to_int(std::string_view text, int base = 10);
// "%d"
std::string int_to_string(long long value);
// "%f" (six decimals)
std::string float_to_string(double value);

// Copies the text into a fixed buffer of `size` bytes and always terminates it: at most size - 1
// characters are copied (texts handed to a host must never be left unterminated). Nothing is
// written when size is 0. Answers the number of characters copied.
size_t copy_to_buffer(std::string_view text, char* buffer, size_t size);

// Every "_" replaced by a blank.
std::string underscores_to_spaces(std::string_view text);

// Four-character code of fx ids and the plug-in's unique id: the text padded with blanks, its
// first four characters taken as signed bytes, high byte first.
int32_t fourcc_from_text(std::string_view text);

// ---- File names ------------------------------------------------------------------------------

// False for an empty path or a folder; otherwise true when the file can be opened for reading.
bool file_exists(std::string_view path);

// ---- Big-endian data -------------------------------------------------------------------------

// Reverses the byte order of each of `count` 32-bit words in place (fxp and fxb files).
void swap_bytes_32(uint32_t* words, size_t count);

// ---- Debug names -----------------------------------------------------------------------------

// "UET_STAT_CHANGE" ... "UET_PROG_CHANGE" for 0 to 6, otherwise "UnKnowen".
std::string_view event_type_name(int type);
// "ST_STOP", "ST_ONE_OFF", "ST_RUN" for 0 to 2, otherwise "GetStatString ERROR".
std::string_view state_name(int state);

// ---- 14-bit MIDI values ----------------------------------------------------------------------
// Controllers 0-31 carry the upper and 32-63 the lower seven bits of one 14-bit value; full
// scale is 127 x 128 = 16256. Bytes are taken as their low seven bits, so a stray data byte
// cannot spill into the other half.

inline constexpr int kMidi14FullScale = 16256;

// Keeps the upper seven bits and puts the byte in as the lower part.
void midi14_set_lsb(int16_t& holder, int byte);
// Puts the byte in as the upper seven bits and keeps the lower part.
void midi14_set_msb(int16_t& holder, int byte);
// The value x 1/16256 (so 16256 is 1.0).
float midi14_to_normalised(int16_t value);
// The two 7-bit halves of a 14-bit value.
inline int midi14_msb(int value) {
    return (value >> 7) & 0x7F;
}
inline int midi14_lsb(int value) {
    return value & 0x7F;
}
// round(x x 16256) with x clamped to 0..1 (NaN gives 0): what a controller pair sends.
int normalised_to_midi14(float x);
