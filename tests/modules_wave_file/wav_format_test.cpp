// The shared WAV header bytes and the rule for file names that come from outside the project.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "modules/signal/wave_file/wave_file_names.h"
#include "platform/wav_format.h"

namespace {

TEST(WavFormat, HeaderOfAStereoSixteenBitFile) {
    const vl::WavFormat format = vl::WavFormat::make(vl::kWavFormatPcm, 2, 44100, 16);
    EXPECT_EQ(format.block_align, 4);
    EXPECT_EQ(format.byte_rate, 176400u);
    const auto h = vl::make_wav_header(format, 1000);
    const std::array<uint8_t, 44> expected = {
        'R',  'I', 'F', 'F', 0x0C, 0x04, 0,   0,   'W', 'A',  'V',  'E',  'f', 'm',  't',
        ' ',  16,  0,   0,   0,    1,    0,   2,   0,   0x44, 0xAC, 0,    0,   0x10, 0xB1,
        0x02, 0,   4,   0,   16,   0,    'd', 'a', 't', 'a',  0xE8, 0x03, 0,   0};
    EXPECT_EQ(h, expected);

    vl::WavFormat back;
    ASSERT_TRUE(vl::parse_wav_format(std::span<const uint8_t>(h.data() + 20, 16), back));
    EXPECT_EQ(back.format_tag, 1);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.sample_rate, 44100u);
    EXPECT_EQ(back.byte_rate, 176400u);
    EXPECT_EQ(back.block_align, 4);
    EXPECT_EQ(back.bits_per_sample, 16);
    EXPECT_FALSE(vl::parse_wav_format(std::span<const uint8_t>(h.data() + 20, 15), back));
}

// The extensible chunk (tag 0xFFFE, 40 bytes) reads as the tag its sub-format GUID carries when
// the GUID is a standard one; any other GUID keeps 0xFFFE.
TEST(WavFormat, ExtensibleChunksReadAsTheirSubFormat) {
    struct sub_format_case {
        const char* name;
        uint8_t guid_byte_30;  // 0x10 in the standard GUIDs
        uint16_t sub_tag;
        uint16_t read_tag;
        const char* described;
    };
    const sub_format_case cases[] = {
        {"PCM", 0x10, 1, 1, "24-bit PCM"},
        {"float", 0x10, 3, 3, "24-bit float"},
        {"another standard tag", 0x10, 6, 6, "format 0x0006 (24 bits)"},
        {"a foreign GUID", 0x21, 1, 0xFFFE, "format 0xFFFE (24 bits)"},
    };
    for (const sub_format_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Base fields, extension size 22, 24 valid bits, channel mask 4, then the GUID.
        uint8_t chunk[40] = {0xFE, 0xFF, 1,    0, 0x44, 0xAC, 0, 0,    0x04, 0x0F, 0x02, 0,   3, 0,
                             24,   0,    22,   0, 24,   0,    4, 0,    0,    0,    0,    0,   0, 0,
                             0,    0,    0x10, 0, 0x80, 0,    0, 0xAA, 0,    0x38, 0x9B, 0x71};
        chunk[24] = static_cast<uint8_t>(c.sub_tag);
        chunk[30] = c.guid_byte_30;
        vl::WavFormat format;
        ASSERT_TRUE(vl::parse_wav_format(chunk, format));
        EXPECT_EQ(format.format_tag, c.read_tag);
        EXPECT_EQ(format.bits_per_sample, 24);
        EXPECT_EQ(vl::describe_wav_format(format), c.described);
        // Cut to the plain 16 bytes, the sub-format is not there to read.
        ASSERT_TRUE(vl::parse_wav_format(std::span<const uint8_t>(chunk, 16), format));
        EXPECT_EQ(format.format_tag, vl::kWavFormatExtensible);
    }
}

TEST(WavFormat, FloatMonoHeaderFields) {
    const auto h = vl::make_wav_header(vl::WavFormat::make(vl::kWavFormatFloat, 1, 48000, 32), 8);
    EXPECT_EQ(vl::read_le32(&h[4]), 44u);       // data size + 36
    EXPECT_EQ(vl::read_le16(&h[20]), 3);        // format tag
    EXPECT_EQ(vl::read_le32(&h[28]), 192000u);  // byte rate
    EXPECT_EQ(vl::read_le16(&h[32]), 4);        // block align
    EXPECT_EQ(vl::read_le16(&h[34]), 32);
    EXPECT_EQ(vl::read_le32(&h[40]), 8u);
}

TEST(WaveFileNames, NamesFromOutsideTheProjectStayInTheDataFolder) {
    struct name_case {
        const char* name;
        bool taken;
    };
    const name_case cases[] = {
        {"take.wav", true},      {"Wavefile", true},        {"sub/take.wav", true},
        {"sub\\take.wav", true}, {"a..b.wav", true},        {"", false},
        {"/etc/passwd", false},  {"\\share\\x.wav", false}, {"C:\\x.wav", false},
        {"c:x.wav", false},      {"../x.wav", false},       {"sub/../../x.wav", false},
        {"..\\x.wav", false},    {"./x.wav", false},        {"sub//x.wav", false},
        {"x.wav/", false},       {"x\n.wav", false},        {"x\x7f.wav", false},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_confined_file_name(c.name), c.taken);
    }
}

}  // namespace
