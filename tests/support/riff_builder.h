// Builds RIFF bytes for the tests: chunks, LIST chunks and forms, with pad bytes after odd sizes,
// and little-endian record fields.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace riff_test {

using bytes = std::vector<uint8_t>;

inline void put_u8(bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
}
inline void put_u16(bytes& out, uint32_t v) {
    put_u8(out, v);
    put_u8(out, v >> 8);
}
inline void put_u32(bytes& out, uint32_t v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}
inline void put_code(bytes& out, std::string_view code) {
    for (size_t i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(i < code.size() ? code[i] : ' '));
    }
}
// A fixed-width text field, filled with zeros.
inline void put_text(bytes& out, std::string_view text, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    }
}
inline void append(bytes& out, const bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// id, size, data, pad byte when odd. declared_size overrides the size field (damaged files).
inline bytes chunk(std::string_view id, const bytes& data, int64_t declared_size = -1) {
    bytes out;
    put_code(out, id);
    put_u32(out, declared_size >= 0 ? static_cast<uint32_t>(declared_size)
                                    : static_cast<uint32_t>(data.size()));
    append(out, data);
    if (data.size() & 1u) {
        out.push_back(0);
    }
    return out;
}
inline bytes list(std::string_view type, const bytes& chunks) {
    bytes data;
    put_code(data, type);
    append(data, chunks);
    return chunk("LIST", data);
}
inline bytes form(std::string_view type, const bytes& chunks) {
    bytes data;
    put_code(data, type);
    append(data, chunks);
    return chunk("RIFF", data);
}
inline bytes cat(bytes a, const bytes& b) {
    append(a, b);
    return a;
}
inline bytes filled(size_t count, uint8_t value) {
    return bytes(count, value);
}

}  // namespace riff_test
