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
