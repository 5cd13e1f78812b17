// "Audio In" and "Wave Player" read files that sox wrote: sample values through the kernel,
// lengths to the sample, pitch, loops, the refusals and their messages, names that change while
// the engine runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "modules/signal/wave_file/ug_wave_in.h"
#include "modules/signal/wave_file/ug_wave_player.h"
#include "modules/signal/wave_file/ug_wave_recorder.h"
#include "modules/signal/wave_file/wave_file_locator.h"
#include "modules/signal/wave_file/wave_file_names.h"
#include "modules/signal/wave_file/wave_file_worker.h"
#include "platform/wav_format.h"
#include "wave_test_rig.h"

namespace {

using module_test::sample_sink;
using wave_test::wave_engine;

// Samples per engine block. Changes made between runs take effect on block borders, and recorded
// lengths come out as multiples of it.
constexpr int kBlock = 64;
constexpr double kRate = 44100.0;
// The kernel's taps are normalised in float: a sample at a whole frame position comes out
// within a few units in the last place of half its value.
constexpr float kKernelTolerance = 2e-6f;

// A ramp makes a frame's value tell its position, so an offset of one frame fails a comparison.
// The remainder keeps values below 30000 and inside int16_t: with step 7, frame 4285 holds 29995
// and frame 4286 starts over at 2.
std::vector<int16_t> ramp16(int frames, int step) {
    std::vector<int16_t> v(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        v[static_cast<size_t>(i)] = static_cast<int16_t>((i * step) % 30000);
    return v;
}

// Takes one int16_t per frame and passes the length in bytes, hence the factor of 2. Callers
// assert the result, because without the file a later failure would look like a reader fault.
bool make_mono16(const wave_engine& engine, const std::string& name,
                 const std::vector<int16_t>& frames, int rate = 44100) {
    return wave_test::sox_make_wav(engine.file(name), frames.data(), frames.size() * 2,
                                   "-e signed -b 16 -c 1", rate);
}

// Plain pointers to units that were added to an engine. The rig frees nothing and is of use only
// while that engine lives.
struct player_rig {
    ug_wave_player* player;
    sample_sink* left;
    sample_sink* right;
};

// Wires constants to gate and pitch, so the gate is high from the first sample and playing starts
// at time 0. The default of 5 V is the original pitch. The callers add the player before
// engine.start(), which is when the file name is first acted on.
player_rig add_player(wave_engine& engine, const std::string& file_name, float gate_volts = 1.0f,
                      float pitch_volts = 5.0f) {
    auto* player = engine.add<ug_wave_player>();
    wave_engine::wire(engine.constant(gate_volts), 0, player, ug_wave_in::kGatePlug);
    wave_engine::wire(engine.constant(pitch_volts), 0, player, ug_wave_in::kPitchPlug);
    wave_engine::set_value(player, ug_wave_in::kFileNamePlug, file_name);
    return {player, engine.sink_of(player, ug_wave_in::kLeftPlug),
            engine.sink_of(player, ug_wave_in::kRightPlug)};
}

// Playing a file at its own rate, output sample j holds frame j + 1 (the position moves on
// before the first sample is formed) at half scale; a buffer of F frames after its 8 frames of
// history ends the stream at ceil(N / F) x F - 5 samples.
sample_time stop_sample(int frames, int frames_per_fill) {
    // Rounds up in integers. 10000 frames at 4088 per fill need 3 fills, which gives 3 x 4088 - 5
    // = 12259; 5000 stereo frames at 2040 also need 3 and give 6115.
    const int fills = (frames + frames_per_fill - 1) / frames_per_fill;
    return static_cast<sample_time>(fills) * frames_per_fill - 5;
}

TEST(WaveReader, MonoSixteenBitPlaysFrameByFrameAndStopsOnTime) {
    wave_engine engine(kBlock, kRate);
    const std::vector<int16_t> frames = ramp16(10000, 7);
    ASSERT_TRUE(make_mono16(engine, "mono16.wav", frames));
    const player_rig rig = add_player(engine, "mono16");
    engine.start();
    // Runs on past the expected stop at 12259, so that the silence after it is compared as well.
    engine.run(13000);

    ASSERT_TRUE(rig.player->has_file());
    // The increment is fixed point with 24 fraction bits: 1 << 24 moves one whole frame per output
    // sample.
    EXPECT_EQ(rig.player->increment(), 1u << 24);
    const sample_time stop = stop_sample(10000, 4088);
    ASSERT_EQ(stop, 12259);
    for (sample_time j = 0; j < 13000; ++j) {
        const size_t frame = static_cast<size_t>(j + 1);
        // Two separate ends give silence. From sample 9999 on the frames have run out and the rest
        // of the last fill is zeros, while the stream itself stops only at 12259.
        const float expected =
            j < stop && frame < frames.size() ? 0.5f * frames[frame] / 32768.0f : 0.0f;
        ASSERT_NEAR(rig.left->at(j), expected, kKernelTolerance) << "sample " << j;
        // A mono file feeds both outputs the same value, so this is an exact comparison and not
        // one within a tolerance.
        ASSERT_EQ(rig.right->at(j), rig.left->at(j)) << "sample " << j;
    }
    const std::vector<sample_sink::told> expected_states = {{0, ST_RUN}, {stop, ST_STOP}};
    EXPECT_EQ(rig.left->states_after_start().size(), 1u);
    ASSERT_GE(rig.left->states().size(), 2u);
    // Looks at the last two states only, since others may have been told before the run state at
    // time 0.
    EXPECT_EQ(rig.left->states()[rig.left->states().size() - 2], expected_states[0]);
    EXPECT_EQ(rig.left->states().back(), expected_states[1]);
}

TEST(WaveReader, StereoSixteenBitKeepsItsChannelsApart) {
    wave_engine engine(kBlock, kRate);
    const int n = 5000;
    std::vector<int16_t> interleaved;
    for (int i = 0; i < n; ++i) {
        // The channels differ in slope and in sign, so a swap or a mix of the two can't pass. The
        // extremes, 24995 and -14997, fit in 16 bits.
        interleaved.push_back(static_cast<int16_t>(i * 5));
        interleaved.push_back(static_cast<int16_t>(-i * 3));
    }
    ASSERT_TRUE(wave_test::sox_make_wav(engine.file("stereo.wav"), interleaved.data(),
                                        interleaved.size() * 2, "-e signed -b 16 -c 2", 44100));
    const player_rig rig = add_player(engine, "stereo.wav");
    engine.start();
    engine.run(7000);
    // A stereo fill holds 2040 frames where a mono one holds 4088: two channels share the buffer,
    // and the 8 frames of history come off the frame count in both cases.
    const sample_time stop = stop_sample(n, 2040);
    ASSERT_EQ(stop, 6115);
    for (sample_time j = 0; j < 7000; ++j) {
        const int frame = static_cast<int>(j + 1);
        const bool playing = j < stop && frame < n;
        ASSERT_NEAR(rig.left->at(j), playing ? 0.5f * (frame * 5) / 32768.0f : 0.0f,
                    kKernelTolerance)
            << j;
        ASSERT_NEAR(rig.right->at(j), playing ? 0.5f * (-frame * 3) / 32768.0f : 0.0f,
                    kKernelTolerance)
            << j;
    }
    EXPECT_EQ(rig.left->states().back(), (sample_sink::told{stop, ST_STOP}));
}

TEST(WaveReader, FullScaleOfEachSampleFormat) {
    struct format_case {
        const char* name;
        const char* raw_options;
        std::vector<uint8_t> frame;  // one raw frame, repeated
        float expected;
    };
    // Copies a value's bytes in the machine's own order, the form in which the raw frames are
    // handed to sox.
    auto bytes_of = [](auto value) {
        std::vector<uint8_t> b(sizeof value);
        std::memcpy(b.data(), &value, sizeof value);
        return b;
    };
    // Each expected value carries the reader's half scale. 8-bit samples are centred on 128 and
    // divided by 256, so they reach only about half the level of 16-bit ones: 0 gives 0.5 x -128 /
    // 256 = -0.25.
    const format_case cases[] = {
        {"pcm16 max", "-e signed -b 16 -c 1", bytes_of(int16_t{32767}), 0.5f * 32767 / 32768},
        {"pcm16 min", "-e signed -b 16 -c 1", bytes_of(int16_t{-32768}), -0.5f},
        {"pcm8 max", "-e unsigned -b 8 -c 1", {255}, 0.5f * 127 / 256},  // about 0.25
        {"pcm8 min", "-e unsigned -b 8 -c 1", {0}, -0.25f},
        {"float", "-e floating-point -b 32 -c 1", bytes_of(0.8f), 0.4f},
    };
    for (const format_case& c : cases) {
        SCOPED_TRACE(c.name);
        wave_engine engine(kBlock, kRate);
        std::vector<uint8_t> raw;
        for (int i = 0; i < 200; ++i)
            raw.insert(raw.end(), c.frame.begin(), c.frame.end());
        ASSERT_TRUE(wave_test::sox_make_wav(engine.file("f.wav"), raw.data(), raw.size(),
                                            c.raw_options, 44100));
        const player_rig rig = add_player(engine, "f.wav");
        engine.start();
        engine.run(256);
        EXPECT_TRUE(engine.messages().empty());
        // Keeps clear of both ends: the history before the first frame is zeros, and the file has
        // only 200 frames.
        for (sample_time j = 10; j < 150; ++j)
            ASSERT_NEAR(rig.left->at(j), c.expected, kKernelTolerance) << j;
    }
}

// Offset of the first chunk with this id in a RIFF file's bytes (at form level).
size_t chunk_at(const std::vector<uint8_t>& file, const char* id) {
    // Starts behind the 12-byte RIFF header and steps over whole chunks. Chunks are padded to an
    // even length, so one with 5 bytes of data moves the offset by 8 + 5 + 1 = 14.
    for (size_t at = 12; at + 8 <= file.size();
         at += 8 + vl::read_le32(&file[at + 4]) + (vl::read_le32(&file[at + 4]) & 1)) {
        if (std::memcmp(&file[at], id, 4) == 0)
            return at;
    }
    // The file size stands for "not found". The callers here index with the result straight away,
    // so they may only ask for chunks that are present.
    return file.size();
}

// The same file with its "fmt " chunk in the extensible form (the sub-format GUID carries the
// format tag) and only a "data" chunk after it.
std::vector<uint8_t> as_extensible(const std::vector<uint8_t>& file) {
    const size_t fmt = chunk_at(file, "fmt ");
    const size_t data = chunk_at(file, "data");
    std::vector<uint8_t> out(file.begin(), file.begin() + 12);
    // The new chunk body is 40 bytes long: the 16 of the plain format, which are copied next, and
    // the 24 of the extension.
    const uint8_t header[] = {'f', 'm', 't', ' ', 40, 0, 0, 0};
    out.insert(out.end(), std::begin(header), std::end(header));
    std::vector<uint8_t> format(file.begin() + static_cast<long>(fmt) + 8,
                                file.begin() + static_cast<long>(fmt) + 24);
    // The tag must be read before the next line overwrites it, because it moves into the
    // sub-format GUID below.
    const uint16_t tag = vl::read_le16(format.data());
    vl::write_le16(format.data(), vl::kWavFormatExtensible);
    // The first two bytes give the length of what follows them, 22. The sample width is repeated
    // from bytes 14 and 15 of the plain format, and the GUID begins with the old tag, low byte
    // first.
    const uint8_t extension[24] = {22,
                                   0,
                                   format[14],
                                   format[15],
                                   4,
                                   0,
                                   0,
                                   0,
                                   static_cast<uint8_t>(tag),
                                   static_cast<uint8_t>(tag >> 8),
                                   0,
                                   0,
                                   0,
                                   0,
                                   0x10,
                                   0,
                                   0x80,
                                   0,
                                   0,
                                   0xAA,
                                   0,
                                   0x38,
                                   0x9B,
                                   0x71};
    format.insert(format.end(), std::begin(extension), std::end(extension));
    out.insert(out.end(), format.begin(), format.end());
    // Copies from the data chunk onwards, so a chunk that sox put between "fmt " and "data" is
    // dropped.
    out.insert(out.end(), file.begin() + static_cast<long>(data), file.end());
    // The RIFF size doesn't count the first 8 bytes. It has to be set last, when the final length
    // is known.
    vl::write_le32(&out[4], static_cast<uint32_t>(out.size() - 8));
    return out;
}

std::vector<float> played_left(const std::vector<uint8_t>& file, int samples) {
    // A fresh engine for each call keeps the variants apart, although they all use the same file
    // name.
    wave_engine engine(kBlock, kRate);
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before engine.start() looks for them.
    std::ofstream(engine.file("f.wav"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<long>(file.size()));
    const player_rig rig = add_player(engine, "f.wav");
    engine.start();
    engine.run(samples);
    EXPECT_TRUE(engine.messages().empty());
    return rig.left->span(0, samples);
}

// A data chunk that claims more than the file holds (a truncated file, or a stream's size
// 0xFFFFFFFF) plays the bytes present; the extensible header plays as the PCM or float it
// holds. Each variant plays sample for sample as the sox file it stands for.
TEST(WaveReader, HeadersTheFormatsDescribePlayAsThePlainFile) {
    // This engine is never started. It only lends its folder to sox; the playing is done by the
    // engines inside played_left.
    wave_engine engine(kBlock, kRate);
    const std::vector<int16_t> frames = ramp16(6000, 7);
    // The first 4000 frames on their own, as sox writes them: what a file cut or mislabelled at
    // that point should sound like.
    const std::vector<int16_t> head(frames.begin(), frames.begin() + 4000);
    ASSERT_TRUE(make_mono16(engine, "all.wav", frames));
    ASSERT_TRUE(make_mono16(engine, "head.wav", head));
    std::vector<float> stereo_float;
    for (int i = 0; i < 3000; ++i) {
        stereo_float.push_back(static_cast<float>(i) / 4000.0f);
        stereo_float.push_back(-static_cast<float>(i % 500) / 600.0f);
    }
    ASSERT_TRUE(wave_test::sox_make_wav(engine.file("float.wav"), stereo_float.data(),
                                        stereo_float.size() * 4, "-e floating-point -b 32 -c 2",
                                        44100));
    const std::vector<uint8_t> all = wave_test::file_bytes(engine.file("all.wav"));
    const std::vector<uint8_t> head_file = wave_test::file_bytes(engine.file("head.wav"));
    const std::vector<uint8_t> float_file = wave_test::file_bytes(engine.file("float.wav"));

    std::vector<uint8_t> truncated = all;
    // Keeps the header's claim of 12000 data bytes but only 8000 of them, after the chunk's 8-byte
    // head.
    truncated.resize(chunk_at(all, "data") + 8 + 2 * head.size());
    std::vector<uint8_t> streaming = head_file;
    // Both sizes are replaced, that of the RIFF form and that of the data chunk, while the bytes
    // behind them stay complete.
    vl::write_le32(&streaming[4], 0xFFFFFFFFu);
    vl::write_le32(&streaming[chunk_at(head_file, "data") + 4], 0xFFFFFFFFu);
    std::vector<uint8_t> odd_cut = truncated;
    odd_cut.push_back(0x12);  // half a frame more: only whole frames play

    struct variant {
        const char* name;
        std::vector<uint8_t> file;
        const std::vector<uint8_t>* plain;
    };
    const variant variants[] = {
        {"truncated", truncated, &head_file},
        {"streaming size", streaming, &head_file},
        {"half a frame past the cut", odd_cut, &head_file},
        {"extensible 16-bit PCM", as_extensible(all), &all},
        {"extensible float stereo", as_extensible(float_file), &float_file},
    };
    for (const variant& v : variants) {
        SCOPED_TRACE(v.name);
        // 9000 samples go beyond the stop of the longest 16-bit file here: 6000 frames need two
        // fills and end at 2 x 4088 - 5 = 8171. A variant that plays on too long is caught as
        // well.
        const std::vector<float> expected = played_left(*v.plain, 9000);
        const std::vector<float> got = played_left(v.file, 9000);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t j = 0; j < got.size(); ++j)
            ASSERT_EQ(got[j], expected[j]) << j;
        // Two silent results would also be equal, so this makes sure that the plain file was
        // really heard.
        EXPECT_NE(expected[100], 0.0f);
    }
}

// A FIFO would block the load (and the host) for ever; folders and devices are no files.
TEST(WaveReader, FifosDevicesAndFoldersAreRefusedByName) {
    for (const std::string name : {"pipe.wav", "folder.wav", "/dev/zero"}) {
        SCOPED_TRACE(name);
        wave_engine engine(kBlock, kRate);
        // Only the first two names have to be made in the engine's folder. The device is an
        // absolute path and is there already.
        if (name == "pipe.wav")
            ASSERT_EQ(mkfifo(engine.file(name).c_str(), 0644), 0);
        else if (name == "folder.wav")
            std::filesystem::create_directory(engine.file(name));
        const player_rig rig = add_player(engine, name);
        engine.start();
        engine.run(kBlock);
        // The messages are compared exactly, so a load that is still under way must be over first.
        wave_file_worker::wait_until_idle();
        EXPECT_FALSE(rig.player->has_file());
        EXPECT_EQ(engine.messages(),
                  std::vector<std::string>{
                      "ug_wave_player : Can't open: " + name +
                      ". Check: filename is correct, check it's a WAVE file, check your directory "
                      "settings (Audio/Preferences)"});
    }
}

TEST(WaveReader, PitchShiftAndFileRate) {
    wave_engine engine(kBlock, kRate);
    const std::vector<int16_t> frames = ramp16(6000, 3);
    ASSERT_TRUE(make_mono16(engine, "ramp44.wav", frames));
    ASSERT_TRUE(make_mono16(engine, "ramp22.wav", frames, 22050));
    // One volt above the neutral 5 V plays an octave higher, and the default arguments are written
    // out to show it beside the 22.05 kHz file.
    const player_rig up = add_player(engine, "ramp44", 1.0f, 6.0f);
    const player_rig half = add_player(engine, "ramp22", 1.0f, 5.0f);
    engine.start();
    engine.run(2000);

    // 6 V: an octave up (0.6 - 0.5 in single precision is a hair over 0.1).
    const double octave_up = std::exp2(static_cast<double>((0.6f - 0.5f) * 10.0f));
    // Repeats the unit's single-precision steps instead of using a plain 2.0, because the rounding
    // is visible: the result is 2 x 2^24 + 5.
    EXPECT_EQ(up.player->increment(), static_cast<uint32_t>(std::trunc(octave_up * 16777216.0)));
    EXPECT_EQ(up.player->increment(), 33554437u);
    for (sample_time j = 0; j < 1500; ++j) {
        // With an increment that isn't quite two frames, the position drifts off whole frames:
        // after 1500 samples it is about 0.0004 of a frame ahead of 3000. The ramp doesn't wrap in
        // this range, so the position times its slope of 3 is the expected value.
        const double position = static_cast<double>(j + 1) * 33554437.0 / 16777216.0;
        ASSERT_NEAR(up.left->at(j), 0.5 * position * 3 / 32768.0, 1e-5) << j;
    }
    // A 22.05 kHz file at 44.1 kHz: half a frame per sample, whole frames on every other one.
    EXPECT_EQ(half.player->increment(), 1u << 23);
    // On odd samples the position (j + 1) / 2 is whole: sample 1 holds frame 1 and sample 3 holds
    // frame 2.
    for (sample_time j = 1; j < 1500; j += 2) {
        const size_t frame = static_cast<size_t>((j + 1) / 2);
        ASSERT_NEAR(half.left->at(j), 0.5f * frames[frame] / 32768.0f, kKernelTolerance) << j;
    }
    // Half-way between two frames the kernel's middle set is symmetric: a straight ramp comes
    // out at the mean of its neighbours (past the first frames, where the history is zeros).
    for (sample_time j = 20; j < 1500; j += 2) {
        // Sample 20 stands at position 10.5, between frames 10 and 11, which hold 30 and 33, so
        // the expected value is 31.5 before scaling.
        const size_t frame = static_cast<size_t>(j / 2);
        const float mean = 0.5f * (frames[frame] + frames[frame + 1]);
        ASSERT_NEAR(half.left->at(j), 0.5f * mean / 32768.0f, 1e-5f) << j;
    }
}

// A sampler chunk with one loop, appended to a file sox wrote.
void add_loop(const std::string& path, uint32_t start_frame, uint32_t end_frame) {
    std::vector<uint8_t> bytes = wave_test::file_bytes(path);
    // 8 bytes of chunk head and 60 of body: a fixed part of 36 and one loop entry of 24. The total
    // is even, so no padding byte is needed, and the fields left at zero need no further setting.
    std::vector<uint8_t> chunk(8 + 60, 0);
    std::memcpy(chunk.data(), "smpl", 4);
    vl::write_le32(&chunk[4], 60);
    vl::write_le32(&chunk[8 + 28], 1);  // one loop
    // Start and end stand 8 and 12 bytes into the loop entry, which itself begins 36 bytes into
    // the body.
    vl::write_le32(&chunk[8 + 36 + 8], start_frame);
    vl::write_le32(&chunk[8 + 36 + 12], end_frame);
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    // Without the new form size the added chunk would lie beyond the end that the header states.
    vl::write_le32(&bytes[4], static_cast<uint32_t>(bytes.size() - 8));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

TEST(WaveReader, LoopsWhileTheGateIsHeldAndPlaysOnToTheEndAfterItFalls) {
    const int n = 1000;
    std::vector<int16_t> frames(n);
    for (int i = 0; i < n; ++i)
        frames[static_cast<size_t>(i)] = static_cast<int16_t>(i * 10);
    // What the loop 100..199 makes of the file while the gate stays high.
    auto looped = [](int s) { return s < 200 ? s : 100 + (s - 200) % 100; };

    for (const bool falls : {false, true}) {
        SCOPED_TRACE(falls ? "gate falls at 100" : "gate held");
        wave_engine engine(kBlock, kRate);
        ASSERT_TRUE(make_mono16(engine, "loop.wav", frames));
        add_loop(engine.file("loop.wav"), 100, 200);
        auto* gate = engine.add<module_test::scripted_source>();
        // The signal is a tenth of the voltage, so 0.1 is a gate of 1 V. The fall at 100 comes
        // while the first fill is still playing.
        gate->hold(0, 0.1f);
        if (falls)
            gate->hold(100, 0.0f);
        auto* player = engine.add<ug_wave_player>();
        wave_engine::wire(gate, 0, player, ug_wave_in::kGatePlug);
        wave_engine::wire(engine.constant(5.0f), 0, player, ug_wave_in::kPitchPlug);
        wave_engine::set_value(player, ug_wave_in::kFileNamePlug, "loop.wav");
        sample_sink* left = engine.sink_of(player, ug_wave_in::kLeftPlug);
        engine.start();
        engine.run(9000);
        // The loop points are twice the frame numbers 100 and 200, because a 16-bit mono frame
        // takes two bytes.
        EXPECT_EQ(player->loop_start(), 200);
        EXPECT_EQ(player->loop_end(), 400);

        for (sample_time j = 0; j < 9000; ++j) {
            const int s = static_cast<int>(j + 1);
            // The first fill is made while the gate is high and contains the loop already, so a
            // fall at sample 100 changes nothing that is heard before frame 4088 of the output.
            int value = looped(s);
            if (falls && s >= 4088) {
                // The refill after the fall reads on from where the loop had got to (frame
                // 188) to the end of the data, without looping.
                const int k = s - 4088;
                // The loop had reached 100 + (4088 - 200) % 100 = 188. From there 812 frames
                // remain up to the file's 1000; after them comes silence, marked by -1.
                value = k < 812 ? 188 + k : -1;
            }
            // 8171 is the end of the second fill, 2 x 4088 - 5. With the gate held the loop goes
            // on and no such end exists.
            const float expected =
                value < 0 || (falls && j >= 8171) ? 0.0f : 0.5f * value * 10 / 32768.0f;
            ASSERT_NEAR(left->at(j), expected, kKernelTolerance) << j;
        }
        if (falls)
            EXPECT_EQ(left->states().back(), (sample_sink::told{8171, ST_STOP}));
        else
            EXPECT_EQ(left->states().back(), (sample_sink::told{0, ST_RUN}));
    }
}

TEST(WaveReader, RefusedFilesGiveTheirMessageAndStaySilent) {
    struct refusal {
        const char* name;
        const char* raw_options;
        const char* out_options;
        int channels;
        std::string message;
    };
    const std::string not_wave = "This is not a valid WAVE file format";
    // The bracketed end of each message names the format found and the channel count, so the table
    // also checks how the header was read.
    const refusal cases[] = {
        {"24-bit PCM", "-e signed -b 16 -c 1", "-b 24 -t wavpcm", 1,
         "This WAVE file format is not supported.  Convert it to 16 bit uncompressed mono or "
         "stereo. (24-bit PCM, mono: bad)"},
        {"4 channels", "-e signed -b 16 -c 4", "", 4,
         "Multichannel WAVE file format is not supported (16-bit PCM, 4 channels: bad)"},
        // sox writes 24 bits in the extensible header: it reads as the PCM it holds.
        {"extensible 24-bit", "-e signed -b 16 -c 1", "-b 24", 1,
         "This WAVE file format is not supported.  Convert it to 16 bit uncompressed mono or "
         "stereo. (24-bit PCM, mono: bad)"},
        {"extensible 32-bit stereo", "-e signed -b 16 -c 2", "-b 32", 2,
         "This WAVE file format is not supported.  Convert it to 16 bit uncompressed mono or "
         "stereo. (32-bit PCM, stereo: bad)"},
        {"64-bit float", "-e signed -b 16 -c 1", "-e floating-point -b 64", 1,
         "This WAVE file format is not supported.  Convert it to 32 bit Float, or to 16 bit "
         "uncompressed mono or stereo. (64-bit float, mono: bad)"},
        {"A-law", "-e signed -b 16 -c 1", "-e a-law", 1,
         "This WAVE file format is not supported.  Convert it to PCM or Float. (format 0x0006 "
         "(8 bits), mono: bad)"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.name);
        wave_engine engine(kBlock, kRate);
        // 100 frames whatever the channel count, with a value well away from zero, so that a
        // refused file that played after all would be heard.
        const std::vector<int16_t> frames(static_cast<size_t>(100 * c.channels), 1000);
        ASSERT_TRUE(wave_test::sox_make_wav(engine.file("bad.wav"), frames.data(),
                                            frames.size() * 2, c.raw_options, 44100,
                                            c.out_options));
        const player_rig rig = add_player(engine, "bad");
        engine.start();
        engine.run(256);
        wave_file_worker::wait_until_idle();  // a second attempt would show its message again
        EXPECT_FALSE(rig.player->has_file());
        // The gate stays high for the whole run, and one refusal must not lead to another attempt
        // on a later block.
        EXPECT_EQ(rig.player->open_count(), 1);
        EXPECT_EQ(engine.messages(), std::vector<std::string>{"ug_wave_player : " + c.message});
        for (sample_time j = 0; j < 256; ++j)
            ASSERT_EQ(rig.left->at(j), 0.0f);
    }

    // Not a RIFF file at all, a file that is missing, and a RIFF form of another kind.
    struct other {
        const char* name;
        std::string bytes;
        std::string message;
    };
    const auto cannot_open = [](const std::string& name) {
        return "Can't open: " + name +
               ". Check: filename is correct, check it's a WAVE file, check your directory "
               "settings (Audio/Preferences)";
    };
    const other others[] = {
        {"text.wav", "just some text, not a RIFF file", cannot_open("text.wav")},
        {"missing.wav", "", cannot_open("missing.wav")},
        {"avi.wav", std::string("RIFF\x04\0\0\0AVI ", 12), not_wave},
    };
    for (const other& c : others) {
        SCOPED_TRACE(c.name);
        wave_engine engine(kBlock, kRate);
        // An empty entry means that no file is made, which is the case of the missing name.
        if (!c.bytes.empty())
            std::ofstream(engine.file(c.name), std::ios::binary) << c.bytes;
        const player_rig rig = add_player(engine, c.name);
        engine.start();
        engine.run(kBlock);
        wave_file_worker::wait_until_idle();
        EXPECT_FALSE(rig.player->has_file());
        EXPECT_EQ(rig.player->open_count(), 1);
        EXPECT_EQ(engine.messages(), std::vector<std::string>{"ug_wave_player : " + c.message});
    }
}

TEST(WaveReader, EmptyNameIsSilentWithoutAMessage) {
    wave_engine engine(kBlock, kRate);
    const player_rig rig = add_player(engine, "");
    engine.start();
    engine.run(256);
    EXPECT_FALSE(rig.player->has_file());
    // Zero, not one: an empty name isn't tried at all, and that is why no message appears.
    EXPECT_EQ(rig.player->open_count(), 0);
    EXPECT_TRUE(engine.messages().empty());
    for (sample_time j = 0; j < 256; ++j)
        ASSERT_EQ(rig.left->at(j), 0.0f);
}

TEST(WaveReader, NamesThatChangeWhileRunningLoadOffTheAudioThread) {
    wave_engine engine(kBlock, kRate);
    const std::vector<int16_t> first(3000, 1000);
    const std::vector<int16_t> second(3000, -2000);
    ASSERT_TRUE(make_mono16(engine, "first.wav", first));
    ASSERT_TRUE(make_mono16(engine, "second.wav", second));
    // A gate that rises every 1024 samples.
    auto* gate = engine.streaming([](sample_time t) { return t % 1024 < 512 ? 0.1f : 0.0f; });
    auto* player = engine.add<ug_wave_player>();
    wave_engine::wire(gate, 0, player, ug_wave_in::kGatePlug);
    wave_engine::set_value(player, ug_wave_in::kPitchPlug, "5");
    wave_engine::set_value(player, ug_wave_in::kFileNamePlug, "first");
    sample_sink* left = engine.sink_of(player, ug_wave_in::kLeftPlug);
    engine.start();
    engine.run(1024);
    EXPECT_EQ(player->open_count(), 1);
    EXPECT_NEAR(left->at(100), 0.5f * 1000 / 32768, kKernelTolerance);

    // The same name again reopens nothing.
    wave_engine::set_value(player, ug_wave_in::kFileNamePlug, "first");
    // Two blocks of time matter here: the repeated name arrives in this run, and the rise at 1024
    // plays the file that is already loaded.
    engine.run(1024);
    EXPECT_EQ(player->open_count(), 1);
    EXPECT_EQ(player->last_file_name(), "first");

    // A new name: silent while the worker loads it, then played from the next rise.
    wave_engine::set_value(player, ug_wave_in::kFileNamePlug, "second");
    engine.run(kBlock);  // the value arrives, the load is asked for
    // Waiting here makes the result independent of how fast the worker is. Without it the load
    // might not be finished when the next rise comes.
    wave_file_worker::wait_until_idle();
    // Brings the clock to 4096 in total, beyond the rise at 3072.
    engine.run(1024 * 2 - kBlock);
    EXPECT_EQ(player->open_count(), 2);
    EXPECT_EQ(player->last_file_name(), "second");
    // Taken after the rise at 3072. The one at 2048 falls in the very block in which the new name
    // arrives, when the file can't be counted on yet.
    EXPECT_NEAR(left->at(3 * 1024 + 100), 0.5f * -2000 / 32768, kKernelTolerance);
    EXPECT_TRUE(engine.messages().empty());
}

TEST(WaveReader, ARiseWhilePlayingStartsAgain) {
    wave_engine engine(kBlock, kRate);
    const std::vector<int16_t> frames = ramp16(3000, 5);
    ASSERT_TRUE(make_mono16(engine, "r.wav", frames));
    // Rises at 0, 700 and 1400, each one long before the 3000 frames have run out.
    auto* gate = engine.streaming([](sample_time t) { return t % 700 < 300 ? 0.1f : 0.0f; });
    auto* player = engine.add<ug_wave_player>();
    wave_engine::wire(gate, 0, player, ug_wave_in::kGatePlug);
    wave_engine::set_value(player, ug_wave_in::kPitchPlug, "5");
    wave_engine::set_value(player, ug_wave_in::kFileNamePlug, "r");
    sample_sink* left = engine.sink_of(player, ug_wave_in::kLeftPlug);
    engine.start();
    engine.run(2100);
    for (sample_time j = 0; j < 2100; ++j) {
        // Each rise puts the position back to the start, and the output follows without a gap:
        // sample 700 holds frame 1, just as sample 0 does.
        const size_t frame = static_cast<size_t>(j % 700 + 1);
        ASSERT_NEAR(left->at(j), 0.5f * frames[frame] / 32768.0f, kKernelTolerance) << j;
    }
}

TEST(WaveReader, AudioInPlaysOnlyInFileMode) {
    wave_engine engine(kBlock, kRate);
    ASSERT_TRUE(make_mono16(engine, "in.wav", std::vector<int16_t>(500, 4000)));
    auto* file_in = engine.add<ug_wave_in>();
    auto* card_in = engine.add<ug_wave_in>();
    // Both units get the same gate, pitch and name, so the mode is the only thing that can make
    // them differ.
    for (ug_wave_in* unit : {file_in, card_in}) {
        wave_engine::set_value(unit, ug_wave_in::kGatePlug, "1");
        wave_engine::set_value(unit, ug_wave_in::kPitchPlug, "5");
        wave_engine::set_value(unit, ug_wave_in::kFileNamePlug, "in");
    }
    wave_engine::set_value(file_in, ug_wave_in::kModePlug, "0");
    wave_engine::set_value(card_in, ug_wave_in::kModePlug, "1");
    sample_sink* played = engine.sink_of(file_in, ug_wave_in::kLeftPlug);
    sample_sink* silent = engine.sink_of(card_in, ug_wave_in::kLeftPlug);
    engine.start();
    engine.run(256);
    EXPECT_TRUE(file_in->has_file());
    EXPECT_FALSE(card_in->has_file());
    EXPECT_NEAR(played->at(50), 0.5f * 4000 / 32768, kKernelTolerance);
    EXPECT_EQ(silent->at(50), 0.0f);
    EXPECT_TRUE(engine.messages().empty());
    // Turning to file mode in a running engine only shows the message. The unit still has no file
    // afterwards, even though its name is a good one.
    wave_engine::set_value(card_in, ug_wave_in::kModePlug, "0");
    engine.run(kBlock);
    EXPECT_EQ(engine.messages(),
              std::vector<std::string>{"ug_wave_in : For change to take effect, Restart sound"});
    EXPECT_FALSE(card_in->has_file());
}

TEST(WaveReader, UnitsPlayingOneFileShareOneCopy) {
    wave_engine engine(kBlock, kRate);
    ASSERT_TRUE(make_mono16(engine, "shared.wav", std::vector<int16_t>(500, 4000)));
    const player_rig a = add_player(engine, "shared");
    // The same file under its other spelling; sharing has to work on the file that is found, not
    // on the text of the name.
    const player_rig b = add_player(engine, "shared.wav");
    engine.start();
    // No block has been run yet: names set beforehand are loaded by the time start() returns.
    ASSERT_TRUE(a.player->has_file());
    EXPECT_EQ(a.player->file(), b.player->file());
}

TEST(WaveReader, NamesFromOutsideTheProjectMustStayInTheDataFolder) {
    wave_engine engine(kBlock, kRate);
    ASSERT_TRUE(make_mono16(engine, "inside.wav", std::vector<int16_t>(500, 4000)));
    // Names inside the data folder arrive through a wire and play.
    for (const char* name : {"inside", "sub/deeper"}) {
        // Each name gets an engine with a data folder of its own, so one case can't find the
        // other's file.
        wave_engine inner(kBlock, kRate);
        std::filesystem::create_directory(inner.file("sub"));
        ASSERT_TRUE(
            make_mono16(inner, std::string(name) + ".wav", std::vector<int16_t>(500, 4000)));
        auto* text = inner.add<engine_test::test_value_source>();
        text->text_ = name;
        auto* player = inner.add<ug_wave_player>();
        // Output 4 of the source is its text plug. Arriving by wire is what marks the name as
        // coming from outside the project.
        wave_engine::wire(text, 4, player, ug_wave_in::kFileNamePlug);
        inner.start();
        inner.run(kBlock);
        EXPECT_TRUE(player->has_file()) << name;
        EXPECT_TRUE(inner.messages().empty());
    }
    // Climbs out of a data folder and down into that of the outer engine, where inside.wav does
    // exist. A refusal is therefore about the name and not about a missing file.
    const std::string outside =
        "../" + std::filesystem::path(engine.folder().path()).filename().string() + "/inside";
    // A name that climbs out of the data folder (even back into it) or is absolute is refused.
    for (const std::string& name : {outside, engine.file("inside.wav")}) {
        wave_engine inner(kBlock, kRate);
        auto* text = inner.add<engine_test::test_value_source>();
        text->text_ = name;
        auto* player = inner.add<ug_wave_player>();
        wave_engine::wire(text, 4, player, ug_wave_in::kFileNamePlug);
        inner.start();
        inner.run(kBlock);
        EXPECT_FALSE(player->has_file()) << name;
        // One message, which ends with the name as it was given.
        EXPECT_EQ(inner.messages(),
                  std::vector<std::string>{
                      "ug_wave_player : " + std::string(kNameOutsideDataFolder) + name});
    }
    // The same names written into the project itself are taken as they stand.
    for (const std::string& name : {outside, engine.file("inside.wav")}) {
        wave_engine inner(kBlock, kRate);
        auto* player = inner.add<ug_wave_player>();
        // Set as the plug's own value and not wired, so the data-folder rule isn't applied and
        // both names open.
        wave_engine::set_value(player, ug_wave_in::kFileNamePlug, name);
        inner.start();
        EXPECT_TRUE(player->has_file()) << name;
    }
}

// The files a project carries inside it, as the application's locator offers them.
class embedded_locator : public wave_file_locator {
public:
    std::vector<uint8_t> bytes;
    // Knows a single name and ignores the extension. Any other name gives nullptr, the locator's
    // answer for a file it can't offer.
    std::unique_ptr<RiffInput> open_for_reading(std::string_view name, std::string_view) override {
        if (name != "embedded")
            return nullptr;
        return std::make_unique<RiffMemoryInput>(bytes);
    }
    std::string path_for_writing(std::string_view name, std::string_view) override {
        return "/nonexistent/" + std::string(name);
    }
};

TEST(WaveReader, AFileEmbeddedInTheProjectPlaysFromMemory) {
    wave_engine engine(kBlock, kRate);
    ASSERT_TRUE(make_mono16(engine, "source.wav", std::vector<int16_t>(500, -8000)));
    embedded_locator locator;
    locator.bytes = wave_test::file_bytes(engine.file("source.wav"));
    // With the file gone from disk, sound can come only from the bytes held by the locator.
    std::filesystem::remove(engine.file("source.wav"));
    // Must be in place before start(), because the name is looked up then.
    set_wave_file_locator(&locator);
    const player_rig rig = add_player(engine, "embedded");
    engine.start();
    engine.run(256);
    // The locator is a local object, so it is taken out before the ASSERT below can leave the
    // test; otherwise later tests would be left with a pointer to a dead object.
    set_wave_file_locator(nullptr);
    ASSERT_TRUE(rig.player->has_file());
    EXPECT_NEAR(rig.left->at(100), 0.5f * -8000 / 32768, kKernelTolerance);
}

}  // namespace

namespace {

TEST(WaveRoundTrip, WhatTheRecorderWritesThePlayerPlaysBack) {
    wave_engine engine(kBlock, kRate);
    {
        auto* recorder = engine.add<ug_wave_recorder>();
        // Runs from -0.5 to just under 0.5 every 3000 samples, so both signs pass through the
        // recorder.
        auto* ramp = engine.streaming(
            [](sample_time t) { return static_cast<float>(t % 3000) / 3000.0f - 0.5f; });
        wave_engine::wire(ramp, 0, recorder, ug_wave_out::kLeftPlug);
        wave_engine::set_value(recorder, ug_wave_out::kFileNamePlug, "trip");
        // Plug 4 is Sample Time, here a tenth of a second or 4410 samples.
        wave_engine::set_value(recorder, 4, "0.1");
        engine.start();
        // The engine stops on a block border: 4410 samples reach into the 69th block, and 69 x 64
        // = 4416.
        ASSERT_EQ(engine.run_until_stopped(100000), 4416);
        // Closed before the copy below, so that the file is complete when it is read.
        recorder->close();
    }
    wave_engine playback(kBlock, kRate);
    std::filesystem::copy_file(engine.file("trip.wav"), playback.file("trip.wav"));
    const player_rig rig = add_player(playback, "trip");
    playback.start();
    playback.run(4000);
    for (sample_time j = 0; j < 4000; ++j) {
        // Compares with the recorder's own 16-bit encoding of the ramp, so its rounding isn't
        // counted as an error of the player. The j + 1 is the reader's usual lead of one frame.
        const float written =
            ug_wave_out::encode_pcm16(static_cast<float>((j + 1) % 3000) / 3000.0f - 0.5f);
        ASSERT_NEAR(rig.left->at(j), 0.5f * written / 32768.0f, kKernelTolerance) << j;
    }
}

}  // namespace

namespace {

TEST(WaveReader, AWiredNameThatChangesWhileRunningIsCheckedToo) {
    wave_engine engine(kBlock, kRate);
    ASSERT_TRUE(make_mono16(engine, "inside.wav", std::vector<int16_t>(500, 4000)));
    auto* text = engine.add<engine_test::test_value_source>();
    text->text_ = "inside";
    auto* player = engine.add<ug_wave_player>();
    wave_engine::wire(text, 4, player, ug_wave_in::kFileNamePlug);
    engine.start();
    engine.run(kBlock);
    // The first name has to be accepted, or the loss of the file below would prove nothing.
    ASSERT_TRUE(player->has_file());

    text->text_ = "../inside";
    // Changing text_ alone tells nobody; this signal at the current clock makes the player fetch
    // the new text.
    text->get_plug(4)->TransmitState(engine.master().Clock(), ST_ONE_OFF);
    engine.run(kBlock);
    wave_file_worker::wait_until_idle();
    // One more block after the worker is idle, so that whatever its work led to has reached the
    // player and the message list.
    engine.run(kBlock);
    EXPECT_FALSE(player->has_file());
    // A refused name also clears the one remembered, and the file that was playing is let go
    // instead of carrying on.
    EXPECT_EQ(player->last_file_name(), "");
    EXPECT_EQ(engine.messages(),
              std::vector<std::string>{"ug_wave_player : " + std::string(kNameOutsideDataFolder) +
                                       "../inside"});
}

}  // namespace
