/*
 * Exercises the WAV encoder, parser and level meter by comparing them with known samples,
 * hand-damaged bytes and the sox command-line tools. Generated audio goes out through
 * write_wav_file or encode_wav and comes back through read_wav_file, parse_wav or sox, and the
 * result is checked against the input or against computed levels. The sox tests skip themselves
 * when the programs are absent, and the tests that write files do so in a ScratchFolder of their
 * own. The damage tests poke fixed byte offsets, so they depend on encode_wav producing a 44-byte
 * header for 16-bit PCM.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "hosting/audio_summary.h"
#include "hosting/wav_file.h"
#include "hosting_test_support.h"

namespace {

using namespace vl;

// Channel c peaks near 0.5 / (c + 1), so a stereo signal has 0.5 on the left and 0.25 on the
// right. The unequal levels make swapped or mixed channels show up in comparisons.
WavAudio sine_audio(int32_t rate, size_t frames, int channels) {
    WavAudio audio;
    audio.sample_rate = rate;
    audio.channels.assign(static_cast<size_t>(channels), std::vector<float>(frames));
    for (int c = 0; c < channels; ++c)
        for (size_t i = 0; i < frames; ++i)
            audio.channels[static_cast<size_t>(c)][i] =
                static_cast<float>((0.5 / (c + 1)) * std::sin(2 * M_PI * 440.0 * i / rate));
    return audio;
}

// A value printed by sox on a line that begins with the label.
double sox_value(const std::string& text, const std::string& label) {
    std::istringstream lines(text);
    std::string line;
    // The label must start the line, and the number is whatever follows the first colon.
    while (std::getline(lines, line))
        if (line.rfind(label, 0) == 0)
            return std::stod(line.substr(line.find(':') + 1));
    // NaN fails every EXPECT_NEAR, so a label absent from the output cannot pass as a match.
    return std::nan("");
}

TEST(WavFile, FloatRoundTripIsExact) {
    test::ScratchFolder folder;
    WavAudio audio = sine_audio(48000, 1001, 2);
    audio.channels[1][3] = 1.75f;  // float files keep values beyond full scale
    std::string error;
    ASSERT_TRUE(write_wav_file(folder.Path("f.wav"), audio, WavSampleFormat::kFloat32, error));
    WavAudio back;
    ASSERT_TRUE(read_wav_file(folder.Path("f.wav"), back, error)) << error;
    EXPECT_EQ(back.sample_rate, 48000);
    ASSERT_EQ(back.channels.size(), 2u);
    EXPECT_EQ(back.channels, audio.channels);
    // The .part name must be gone once the write has succeeded, leaving just the requested file.
    EXPECT_FALSE(test::file_exists(folder.Path("f.wav.part")));
}

TEST(WavFile, Pcm16RoundTripKeepsSixteenBitValuesAndClips) {
    WavAudio audio;
    audio.sample_rate = 22050;
    // The in-range values below full scale are whole multiples of 1/32768, so they survive 16 bits
    // exactly; 1, 2 and -3 test the limits.
    audio.channels = {{0.f, 1.f / 32768, -1.f, 0.5f, 1.f, 2.f, -3.f, 12345.f / 32768}};
    std::string error;
    const std::vector<uint8_t> bytes = encode_wav(audio, WavSampleFormat::kPcm16);
    // A 44-byte header plus 8 mono samples of 2 bytes each.
    EXPECT_EQ(bytes.size(), 44u + 16u);
    WavAudio back;
    ASSERT_TRUE(parse_wav(bytes.data(), bytes.size(), back, error)) << error;
    // The largest 16-bit value is 32767, so both 1 and 2 return as 32767/32768, while -3 stops at
    // -1, which is representable.
    const std::vector<float> expected = {
        0.f, 1.f / 32768, -1.f, 0.5f, 32767.f / 32768, 32767.f / 32768, -1.f, 12345.f / 32768};
    EXPECT_EQ(back.channels[0], expected);
}

TEST(WavFile, SoxReadsWhatWeWrite) {
    if (!test::have_programs({"sox", "soxi"}))
        GTEST_SKIP() << "sox missing";
    test::ScratchFolder folder;
    const WavAudio audio = sine_audio(44100, 44100, 2);
    const struct {
        WavSampleFormat format;
        const char* name;
        const char* encoding;
        int bits;
    } cases[] = {{WavSampleFormat::kPcm16, "p.wav", "Signed Integer PCM", 16},
                 {WavSampleFormat::kFloat32, "f.wav", "Floating Point PCM", 32}};
    for (const auto& c : cases) {
        const std::string path = folder.Path(c.name);
        std::string error, out;
        ASSERT_TRUE(write_wav_file(path, audio, c.format, error)) << error;
        ASSERT_EQ(test::run_command("soxi -r " + test::shell_quote(path), out), 0);
        EXPECT_EQ(std::stoi(out), 44100);
        test::run_command("soxi -c " + test::shell_quote(path), out);
        EXPECT_EQ(std::stoi(out), 2);
        test::run_command("soxi -s " + test::shell_quote(path), out);
        EXPECT_EQ(std::stoll(out), 44100);
        test::run_command("soxi -b " + test::shell_quote(path), out);
        EXPECT_EQ(std::stoi(out), c.bits);
        test::run_command("sox --i -e " + test::shell_quote(path), out);
        EXPECT_NE(out.find(c.encoding), std::string::npos) << out;
        for (int channel = 1; channel <= 2; ++channel) {
            // remix takes channel numbers from 1, and stat reports on stderr, hence the redirect
            // into the captured output.
            ASSERT_EQ(test::run_command("sox " + test::shell_quote(path) + " -n remix " +
                                            std::to_string(channel) + " stat 2>&1",
                                        out),
                      0);
            const ChannelLevels ours =
                measure_levels(audio.channels[static_cast<size_t>(channel - 1)]);
            // sox reports the signed maximum, while our peak is a magnitude. They agree here
            // because one second of 440 Hz holds whole cycles and is symmetric about zero. The
            // tolerance of 1e-4 leaves room for 16-bit rounding, whose step is about 3e-5.
            EXPECT_NEAR(sox_value(out, "Maximum amplitude"), ours.peak, 1e-4) << c.name;
            EXPECT_NEAR(sox_value(out, "RMS     amplitude"), ours.rms, 1e-4) << c.name;
        }
    }
}

TEST(WavFile, ReadsWhatSoxWrites) {
    if (!test::have_programs({"sox"}))
        GTEST_SKIP() << "sox missing";
    test::ScratchFolder folder;
    const struct {
        const char* options;
        int channels;
    } cases[] = {{"-b 16 -e signed-integer -c 1", 1},
                 {"-b 24 -e signed-integer -c 2", 2},
                 {"-b 32 -e floating-point -c 2", 2},
                 {"-b 8 -e unsigned-integer -c 1", 1},
                 {"-b 16 -e signed-integer -c 3", 3}};  // three channels: extensible header
    for (const auto& c : cases) {
        const std::string path = folder.Path("s.wav");
        std::string out;
        ASSERT_EQ(test::run_command("sox -n -r 32000 " + std::string(c.options) + " " +
                                        test::shell_quote(path) + " synth 0.25 sine 1000 vol 0.5",
                                    out),
                  0)
            << c.options;
        WavAudio audio;
        std::string error;
        ASSERT_TRUE(read_wav_file(path, audio, error)) << c.options << ": " << error;
        EXPECT_EQ(audio.sample_rate, 32000);
        // Must stop the test on a mismatch, since back() below is undefined for an empty list.
        ASSERT_EQ(audio.channels.size(), static_cast<size_t>(c.channels));
        // 0.25 seconds at 32000 Hz.
        EXPECT_EQ(audio.Frames(), 8000u) << c.options;
        // The last channel is measured because a wrong sample width or stride would disturb it in
        // interleaved data.
        const ChannelLevels levels = measure_levels(audio.channels.back());
        EXPECT_NEAR(levels.peak, 0.5, 0.01) << c.options;
        // A sine's RMS is its peak divided by the square root of 2, here about 0.354.
        EXPECT_NEAR(levels.rms, 0.5 / std::sqrt(2.0), 0.01) << c.options;
    }
}

TEST(WavFile, BrokenFilesAreRefusedOrReadAsFarAsTheyGo) {
    const std::vector<uint8_t> good = encode_wav(sine_audio(8000, 100, 1), WavSampleFormat::kPcm16);
    std::string error;
    WavAudio audio;
    // Cut inside the data: what is there is read.
    std::vector<uint8_t> cut(good.begin(), good.begin() + 44 + 51);
    ASSERT_TRUE(parse_wav(cut.data(), cut.size(), audio, error)) << error;
    // The 51 data bytes hold 25 whole two-byte frames; the odd byte left over is dropped.
    EXPECT_EQ(audio.Frames(), 25u);

    // Returns a copy of the good file with one byte replaced, so each case below has a single
    // defect.
    auto broken = [&](size_t offset, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[offset] = value;
        return b;
    };
    // Offsets follow the 44-byte header. For example, byte 17 is the second byte of the
    // little-endian format chunk size, so 0x7F turns 16 into 0x7F10, or 32528, far beyond this
    // 244-byte file.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"too short", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"not RIFF", broken(0, 'X')},
        {"no fmt chunk", broken(12, 'x')},
        {"format chunk larger than the file", broken(17, 0x7F)},
        {"unknown format", broken(20, 2)},
        {"zero channels", broken(22, 0)},
        {"bad block align", broken(32, 7)},
        {"12-bit samples", broken(34, 12)},
        {"no data chunk", broken(36, 'x')},
    };
    for (const auto& c : cases) {
        WavAudio untouched;
        // A marker value: a refused parse must leave the caller's sample rate as it was.
        untouched.sample_rate = 1234;
        EXPECT_FALSE(parse_wav(c.bytes.data(), c.bytes.size(), untouched, error)) << c.what;
        EXPECT_EQ(untouched.sample_rate, 1234) << c.what;
    }
}

// A RIFF size too small to hold even the "WAVE" tag ends the file before its first chunk,
// whatever bytes follow: the reader looks at nothing past the size it was given.
TEST(WavFile, ARiffSizeBelowTheHeaderEndsTheFileBeforeAnyChunk) {
    std::string error;
    WavAudio audio;
    EXPECT_FALSE(read_wav_file(
        VELOSTRUM_SOURCE_DIR "/tests/data/repro/wav-riff-size-below-header.wav", audio, error));
    EXPECT_EQ(error, "no format chunk");

    std::vector<uint8_t> bytes = encode_wav(sine_audio(8000, 10, 1), WavSampleFormat::kPcm16);
    for (const uint8_t riff_size : {0, 2, 3}) {
        bytes[4] = riff_size;
        // The size is a little-endian 32-bit field at bytes 4 to 7, so clearing the upper three
        // makes it equal riff_size. The chunks after it stay intact, which shows that the size
        // alone causes the refusal.
        bytes[5] = bytes[6] = bytes[7] = 0;
        EXPECT_FALSE(parse_wav(bytes.data(), bytes.size(), audio, error)) << int{riff_size};
        EXPECT_EQ(error, "no format chunk") << int{riff_size};
    }
}

TEST(AudioSummary, PeakRmsAndDecibels) {
    const ChannelLevels levels = measure_levels({0.5f, -1.f, 0.5f, 0.f});
    // The peak is the largest magnitude, so it comes from the -1 sample.
    EXPECT_DOUBLE_EQ(levels.peak, 1.0);
    // The squares 0.25, 1, 0.25 and 0 sum to 1.5, averaged over 4 samples.
    EXPECT_DOUBLE_EQ(levels.rms, std::sqrt(1.5 / 4));
    EXPECT_TRUE(levels.finite);
    EXPECT_FALSE(measure_levels({1.f, std::nanf("")}).finite);
    EXPECT_DOUBLE_EQ(to_decibels(0.1), -20.0);
    // Silence gives a finite floor of -200 where the plain logarithm would give minus infinity.
    EXPECT_DOUBLE_EQ(to_decibels(0.0), -200.0);
}

}  // namespace
