/*
 * Moves a WAV format between its struct and its bytes in a file, and names it for messages.
 * Parsing fills the struct from a chunk, while make() works out the dependent fields from the four
 * given ones. The header writer stores the fields as they stand, so their consistency is up to
 * whoever filled the struct. Numbers pass through the little-endian helpers, which makes the bytes
 * the same on any machine.
 */
#include "platform/wav_format.h"

#include <cstring>

namespace vl {

namespace {

// The 44-byte header less the 8 bytes of "RIFF" and the size word.
constexpr uint32_t kRiffSizeOverData = 36;  // header bytes after the RIFF size word, before data

// Copies the four letters without the terminating zero, which has no place in a chunk id.
void put_id(uint8_t* p, const char* id) {
    std::memcpy(p, id, 4);
}

// The sub-format GUID after its first two bytes, the same for every standard format tag.
constexpr uint8_t kStandardSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

}  // namespace

WavFormat WavFormat::make(uint16_t format_tag, uint16_t channels, uint32_t sample_rate,
                          uint16_t bits_per_sample) {
    WavFormat format;
    format.format_tag = format_tag;
    format.channels = channels;
    format.sample_rate = sample_rate;
    format.bits_per_sample = bits_per_sample;
    format.block_align = static_cast<uint16_t>(bits_per_sample / 8 * channels);
    // The product is taken in 64 bits because it can pass 32 bits before the division: 2 channels
    // x 16 bits x 44100 / 8 = 176400.
    format.byte_rate =
        static_cast<uint32_t>(uint64_t{channels} * bits_per_sample * sample_rate / 8);
    return format;
}

bool parse_wav_format(std::span<const uint8_t> chunk, WavFormat& format) {
    // A short chunk leaves format untouched.
    if (chunk.size() < kWavFormatChunkBytes)
        return false;
    const uint8_t* p = chunk.data();
    format.format_tag = read_le16(p);
    format.channels = read_le16(p + 2);
    format.sample_rate = read_le32(p + 4);
    format.byte_rate = read_le32(p + 8);
    format.block_align = read_le16(p + 12);
    format.bits_per_sample = read_le16(p + 14);
    // The size test comes before the comparison, whose 14 bytes run from offset 26 to the chunk's
    // end at 40. If a test fails, the tag stays 0xFFFE.
    if (format.format_tag == kWavFormatExtensible && chunk.size() >= kWavExtensibleChunkBytes &&
        std::memcmp(p + kWavSubFormatOffset + 2, kStandardSubFormatTail,
                    sizeof kStandardSubFormatTail) == 0) {
        format.format_tag = read_le16(p + kWavSubFormatOffset);
    }
    return true;
}

std::string describe_wav_format(const WavFormat& format) {
    const std::string bits = std::to_string(format.bits_per_sample);
    if (format.format_tag == kWavFormatPcm)
        return bits + "-bit PCM";
    if (format.format_tag == kWavFormatFloat)
        return bits + "-bit float";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string tag = "0x0000";
    // Fills the digits from the right, lowest four bits at index 5: tag 0x0055 sets indexes 5 and
    // 4 to '5' and 3 and 2 to '0'.
    for (int i = 0; i < 4; ++i)
        tag[static_cast<size_t>(5 - i)] = kHex[(format.format_tag >> (4 * i)) & 0xF];
    return "format " + tag + " (" + bits + " bits)";
}

std::array<uint8_t, kWavHeaderBytes> make_wav_header(const WavFormat& format, uint32_t data_bytes) {
    std::array<uint8_t, kWavHeaderBytes> h{};
    put_id(&h[0], "RIFF");
    // Counts what follows this word: 1000 data bytes give 1036.
    write_le32(&h[4], data_bytes + kRiffSizeOverData);
    put_id(&h[8], "WAVE");
    put_id(&h[12], "fmt ");
    write_le32(&h[16], static_cast<uint32_t>(kWavFormatChunkBytes));
    write_le16(&h[20], format.format_tag);
    write_le16(&h[22], format.channels);
    write_le32(&h[24], format.sample_rate);
    write_le32(&h[28], format.byte_rate);
    write_le16(&h[32], format.block_align);
    write_le16(&h[34], format.bits_per_sample);
    put_id(&h[36], "data");
    write_le32(&h[40], data_bytes);
    return h;
}

}  // namespace vl
