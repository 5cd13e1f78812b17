// The WAV file layout shared by every reader and writer of the program: little-endian byte
// helpers, the "fmt " chunk's fields and the canonical 44-byte header (RIFF, "fmt " of 16 bytes,
// "data"). Pure byte work: no files, no allocation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vl {

inline constexpr uint16_t kWavFormatPcm = 1;
inline constexpr uint16_t kWavFormatFloat = 3;
inline constexpr uint16_t kWavFormatExtensible = 0xFFFE;
// "fmt " chunk fields before any extension.
inline constexpr size_t kWavFormatChunkBytes = 16;
// The extensible "fmt " chunk: the 16 bytes, the extension size, valid bits, channel mask and
// the 16-byte sub-format GUID, whose first two bytes are the format tag it stands for.
inline constexpr size_t kWavExtensibleChunkBytes = 40;
inline constexpr size_t kWavSubFormatOffset = 24;
// RIFF header, 16-byte "fmt " chunk and the "data" chunk header.
inline constexpr size_t kWavHeaderBytes = 44;
// Chunk id and size word.
inline constexpr size_t kRiffChunkHeaderBytes = 8;

inline uint16_t read_le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t read_le32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline void write_le16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void write_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The fields of a "fmt " chunk, in file order.
struct WavFormat {
    uint16_t format_tag = kWavFormatPcm;
    uint16_t channels = 0;
    uint32_t sample_rate = 0;  // frames per second
    uint32_t byte_rate = 0;    // sample_rate x block_align
    uint16_t block_align = 0;  // bytes per frame
    uint16_t bits_per_sample = 0;

    // A format whose byte rate and block align follow from the other fields.
    static WavFormat make(uint16_t format_tag, uint16_t channels, uint32_t sample_rate,
                          uint16_t bits_per_sample);
    // Bytes per frame computed as bits x channels / 8 (what a player steps by, whatever the
    // file's block align says).
    uint32_t frame_bytes() const { return uint32_t{bits_per_sample} * channels / 8; }
};

// Reads the first 16 bytes of a "fmt " chunk; false when fewer are given. An extensible chunk
// (tag 0xFFFE) whose sub-format is one of the standard ones (PCM, float...) reads as that
// format tag; other extensions are ignored.
bool parse_wav_format(std::span<const uint8_t> chunk, WavFormat& format);

// "16-bit PCM", "64-bit float", "format 0x0002 (8 bits)": how a format is named in messages.
std::string describe_wav_format(const WavFormat& format);

// The 44-byte header: "RIFF", data size + 36, "WAVE", "fmt " of 16 bytes with the format's
// fields as given, "data" and the data size.
std::array<uint8_t, kWavHeaderBytes> make_wav_header(const WavFormat& format, uint32_t data_bytes);

}  // namespace vl
