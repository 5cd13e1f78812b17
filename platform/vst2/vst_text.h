// Texts crossing the interface: cut to the size the receiving buffer was promised, always
// terminated, and never read further than a bound from a buffer the other side filled.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vl {

// Writes at most max_chars characters of text and a terminating zero to dest (max_chars + 1
// bytes at most). A null dest writes nothing.
void copy_vst_text(char* dest, std::string_view text, int max_chars);

// The text in a buffer the other side filled: up to the first zero, never past max_bytes.
std::string read_vst_text(const char* source, size_t max_bytes);

// Size of the zeroed scratch buffers that text opcodes are answered into, longer than any
// convention so that an overlong answer lands in our memory, not past someone's field.
inline constexpr size_t kVstScratchTextBytes = 256;

}  // namespace vl
