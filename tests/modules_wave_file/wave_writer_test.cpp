// "Audio Out" and "Wave Recorder": what they write is read back with sox, sample by sample;
// the timed stop, the page flushes, the messages and the file-name rule.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "modules/signal/wave_file/ug_wave_out.h"
#include "modules/signal/wave_file/ug_wave_recorder.h"
#include "modules/signal/wave_file/wave_file_names.h"
#include "modules/signal/wave_file/wave_file_worker.h"
#include "platform/wav_format.h"
#include "wave_test_rig.h"

namespace {

using wave_test::wave_engine;

// The host block length in samples. Many expected run lengths below are whole multiples of it,
// because the engine finishes the block in which a stop is asked for: 4410 samples end in block
// 69, so the run counts 69 x 64 = 4416.
constexpr int kBlock = 64;
constexpr double kRate = 44100.0;

// 16-bit cases: the input sample and the value in the file.
struct pcm_case {
    // In the engine's units, where 1.0 stands for 10 V.
    float input;
    int16_t written;
};
// NaN has a row of its own because it has to come out as a fixed value, the negative limit. The
// tie rows really are ties: dividing by 32768, a power of two, is exact in float, so scaling back
// gives 2.5 and 3.5 with no rounding error on the way.
const pcm_case kPcmCases[] = {
    {1.0f, 32735},  // 10 V: 0.999 x 32768 rounded
    {-1.0f, -32735},
    {2.0f, 32735},  // clamped
    {-2.0f, -32735},
    {std::numeric_limits<float>::quiet_NaN(), -32735},
    {0.5f, 16384},
    {2.5f / 32768.0f, 2},  // ties go to even
    {3.5f / 32768.0f, 4},
    {-2.5f / 32768.0f, -2},
    {0.0f, 0},
};
// Sample t of the streamed source carries row t % 10, so a take of 4410 samples goes through the
// table 441 times and ends on its last row.
constexpr size_t kPcmCaseCount = std::size(kPcmCases);

// Streams the case table through a whole recording and checks the result in three ways: the
// properties soxi reports, the decoded samples, and the raw header bytes. The name has no
// extension, so the path also shows that ".wav" is added.
TEST(WaveWriter, SixteenBitMonoFileAsSoxReadsIt) {
    wave_engine engine(kBlock, kRate);
    auto* recorder = engine.add<ug_wave_recorder>();
    auto* source = engine.streaming(
        [](sample_time t) { return kPcmCases[static_cast<size_t>(t) % kPcmCaseCount].input; });
    wave_engine::wire(source, 0, recorder, ug_wave_out::kLeftPlug);
    wave_engine::set_value(recorder, ug_wave_out::kFileNamePlug, "mono");
    wave_engine::set_value(recorder, 4, "0.1");  // Sample Time
    engine.start();
    // Only the left plug is wired, which makes the take mono. The stereo test wires both and
    // expects 2.
    EXPECT_EQ(recorder->channels(), 1);
    // The stop is asked for at sample 4409; the host block that holds it is finished, but the
    // take ends with the 4410 samples of its Sample Time.
    EXPECT_EQ(engine.run_until_stopped(100000), 4416);
    // Has to come before the file is looked at: until the take is closed it lies under a temporary
    // name and the target does not exist.
    recorder->close();

    const std::string path = engine.file("mono.wav");
    EXPECT_EQ(recorder->file_path(), path);
    EXPECT_EQ(wave_test::soxi("-c", path), "1");
    EXPECT_EQ(wave_test::soxi("-r", path), "44100");
    EXPECT_EQ(wave_test::soxi("-b", path), "16");
    EXPECT_EQ(wave_test::soxi("-s", path), "4410");
    EXPECT_EQ(wave_test::soxi("-e", path), "Signed Integer PCM");
    const std::vector<int16_t> samples = wave_test::sox_pcm16(path);
    // Fatal, since the helper returns an empty vector when sox fails, and the loop below would
    // then pass without comparing anything.
    ASSERT_EQ(samples.size(), 4410u);
    for (size_t i = 0; i < samples.size(); ++i) {
        ASSERT_EQ(samples[i], kPcmCases[i % kPcmCaseCount].written) << "sample " << i;
    }
    // The dat form says the same in full-scale units.
    const std::vector<double> dat = wave_test::sox_dat(path);
    ASSERT_EQ(dat.size(), 4410u);
    // The first two rows, 10 V and -10 V, stop just short of full scale: 32735 / 32768 is about
    // 0.99899.
    EXPECT_NEAR(dat[0], 32735.0 / 32768.0, 1e-10);
    EXPECT_NEAR(dat[1], -32735.0 / 32768.0, 1e-10);

    const std::vector<uint8_t> bytes = wave_test::file_bytes(path);
    ASSERT_EQ(bytes.size(), 44u + 2u * 4410u);
    // The RIFF size at offset 4 leaves out the first 8 bytes of the file: 8864 - 8 = 8856, which
    // is 8820 data bytes plus 36. The data size at offset 40 is the 8820 alone.
    EXPECT_EQ(vl::read_le32(&bytes[4]), 2u * 4410u + 36u);
    EXPECT_EQ(vl::read_le32(&bytes[40]), 2u * 4410u);
    // The temporary file has to be gone as well, so the take is the only entry in the folder.
    EXPECT_EQ(wave_test::folder_entries(engine.folder().path()),
              std::vector<std::string>{"mono.wav"});
}

// Float samples must arrive bit for bit, without the 0.999 limit of the 16-bit format. 0.05 s at
// 44100 Hz is 2205 frames, and the run ends with block 35, at 35 x 64 = 2240.
TEST(WaveWriter, FloatStereoFileKeepsEverySampleUnchanged) {
    wave_engine engine(kBlock, kRate);
    auto* out = engine.add<ug_wave_out>();
    // The channels carry different signals, so swapped channels or a shifted frame show up. Left
    // is a ramp that does not repeat within the take; right repeats every 97 samples between -0.75
    // and 0.75. Both stay inside full scale, so sox has nothing to clip.
    auto* left = engine.streaming([](sample_time t) { return static_cast<float>(t) * 1e-4f; });
    auto* right = engine.streaming(
        [](sample_time t) { return -0.75f + static_cast<float>(t % 97) * 0.015625f; });
    wave_engine::wire(left, 0, out, ug_wave_out::kLeftPlug);
    wave_engine::wire(right, 0, out, ug_wave_out::kRightPlug);
    wave_engine::set_value(out, ug_wave_out::kFileNamePlug, "stereo.wav");
    wave_engine::set_value(out, ug_wave_out::kModePlug, "0");  // File
    wave_engine::set_value(out, 7, "1");                       // Format: 32 bit float
    wave_engine::set_value(out, 4, "0.05");
    wave_engine::set_value(out, 6, "1");  // Report Stats
    engine.start();
    EXPECT_EQ(out->channels(), 2);
    EXPECT_EQ(engine.run_until_stopped(100000), 2240);
    out->close();

    const std::string path = engine.file("stereo.wav");
    EXPECT_EQ(wave_test::soxi("-c", path), "2");
    EXPECT_EQ(wave_test::soxi("-b", path), "32");
    EXPECT_EQ(wave_test::soxi("-e", path), "Floating Point PCM");
    EXPECT_EQ(wave_test::soxi("-s", path), "2205");
    // sox decodes through its own integer format, so its values are close; the bytes in the
    // file are the samples themselves.
    const std::vector<float> samples = wave_test::sox_float(path);
    ASSERT_EQ(samples.size(), 2u * 2205u);
    const std::vector<uint8_t> bytes = wave_test::file_bytes(path);
    ASSERT_EQ(bytes.size(), 44u + 8u * 2205u);
    for (size_t t = 0; t < 2205; ++t) {
        // The same float expressions as in the sources, so the bits can be compared and not just
        // the rounded values.
        const float l = static_cast<float>(t) * 1e-4f;
        const float r = -0.75f + static_cast<float>(t % 97) * 0.015625f;
        ASSERT_NEAR(samples[2 * t], l, 1e-7) << t;
        ASSERT_NEAR(samples[2 * t + 1], r, 1e-7) << t;
        // A frame is 8 bytes after the 44-byte header, left first: frame 1 has its left sample at
        // byte 52 and its right one at byte 56.
        ASSERT_EQ(vl::read_le32(&bytes[44 + 8 * t]), std::bit_cast<uint32_t>(l)) << t;
        ASSERT_EQ(vl::read_le32(&bytes[48 + 8 * t]), std::bit_cast<uint32_t>(r)) << t;
    }
    // Format tag 3 is IEEE float. The byte rate at offset 28 and the frame size at offset 32 both
    // follow from 2 channels x 4 bytes.
    EXPECT_EQ(vl::read_le16(&bytes[20]), 3);
    EXPECT_EQ(vl::read_le32(&bytes[28]), 44100u * 8u);
    EXPECT_EQ(vl::read_le16(&bytes[32]), 8);

    // Report Stats: the rendered time is the unit's clock over the rate.
    const std::vector<std::string> messages = engine.messages();
    ASSERT_EQ(messages.size(), 1u);
    // Just the start is compared, since the time the rendering took differs from run to run. About
    // 0.05 s of sound shows as 0.1 with one decimal.
    EXPECT_EQ(messages[0].rfind("ug_wave_out : 0.1 seconds of sound rendered in ", 0), 0u)
        << messages[0];
    EXPECT_NE(messages[0].find(" s.  Efficiency = "), std::string::npos);
    EXPECT_EQ(messages[0].substr(messages[0].size() - 2), "%\n");
}

// Closes in on the stop to the sample: 4 s are 176400 samples, and the stop belongs to the last of
// them, index 176399.
TEST(WaveWriter, StopIsAskedForAtSampleTimeTimesRateMinusOne) {
    wave_engine engine(kBlock, kRate);
    auto* recorder = engine.add<ug_wave_recorder>();
    wave_engine::wire(engine.constant(2.5f), 0, recorder, ug_wave_out::kLeftPlug);
    wave_engine::set_value(recorder, ug_wave_out::kFileNamePlug, "four");
    engine.start();  // Sample Time keeps its default, 4 s
    ASSERT_TRUE(engine.run(4 * 44100 - 1));
    EXPECT_FALSE(engine.master().StopRequested());
    // The block that asks for the stop still succeeds; the engine refuses the one after it.
    ASSERT_TRUE(engine.run(1));
    EXPECT_TRUE(engine.master().StopRequested());
    EXPECT_FALSE(engine.run(kBlock));
    recorder->close();
    const std::string path = engine.file("four.wav");
    EXPECT_EQ(wave_test::soxi("-s", path), "176400");
    const std::vector<int16_t> samples = wave_test::sox_pcm16(path);
    ASSERT_EQ(samples.size(), 176400u);
    EXPECT_EQ(samples.front(), 8192);  // 2.5 V = 0.25 of full scale
    EXPECT_EQ(samples.back(), 8192);
}

// Follows the frame count across page borders. A full buffer is handed over when the next sample
// arrives, not when its own last sample is stored: after 1024 samples the count is still 0, after
// 1025 it is 1024.
TEST(WaveWriter, FullBuffersReachTheFileAtTheSampleTheyFill) {
    // 16-bit mono: 2048 bytes are 1024 samples.
    wave_engine engine(kBlock, kRate);
    auto* recorder = engine.add<ug_wave_recorder>();
    wave_engine::wire(engine.constant(1.0f), 0, recorder, ug_wave_out::kLeftPlug);
    wave_engine::set_value(recorder, ug_wave_out::kFileNamePlug, "pages");
    engine.start();
    // Until the header is written the file is a valid WAV file without data, under a
    // hidden temporary name beside the target.
    const std::vector<std::string> entries = wave_test::folder_entries(engine.folder().path());
    ASSERT_EQ(entries.size(), 1u);
    // The rest of the temporary name is left open; the test relies on its start alone.
    EXPECT_EQ(entries[0].rfind(".pages.wav.", 0), 0u) << entries[0];
    const std::vector<uint8_t> placeholder = wave_test::file_bytes(engine.file(entries[0]));
    ASSERT_EQ(placeholder.size(), 44u);
    // The sizes of a file with no data: 36 header bytes after the first 8, and a data chunk of 0
    // bytes.
    EXPECT_EQ(vl::read_le32(&placeholder[4]), 36u);
    EXPECT_EQ(vl::read_le32(&placeholder[40]), 0u);
    EXPECT_FALSE(std::filesystem::exists(engine.file("pages.wav")));
    ASSERT_TRUE(engine.run(1024));
    // Waiting before each count keeps the result from depending on how far the worker has got.
    // Here it also makes the 0 mean that nothing was handed over, not that a write is still
    // pending.
    wave_file_worker::wait_until_idle();
    EXPECT_EQ(recorder->frame_count(), 0u);
    ASSERT_TRUE(engine.run(1));
    wave_file_worker::wait_until_idle();
    EXPECT_EQ(recorder->frame_count(), 1024u);
    ASSERT_TRUE(engine.run(3 * 1024));
    wave_file_worker::wait_until_idle();
    // 4097 samples have run by now: four full pages and one sample in the fifth.
    EXPECT_EQ(recorder->frame_count(), 4u * 1024u);
    recorder->close();
    // The final flush writes the 1 sample left in the buffer.
    EXPECT_EQ(recorder->frame_count(), 4097u);
    EXPECT_EQ(wave_test::soxi("-s", engine.file("pages.wav")), "4097");
}

// Calls the encoder directly, so a wrong rounding or limit shows here apart from any trouble with
// buffers, header or file.
TEST(WaveWriter, EncodingTable) {
    for (const pcm_case& c : kPcmCases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(ug_wave_out::encode_pcm16(c.input), c.written);
    }
}

// A new name or mode during a take is answered with a message and otherwise leaves the take alone:
// all three blocks, 3 x 64 = 192 samples, end up under the first name.
TEST(WaveWriter, ChangesWhileRecordingOnlyAskForARestart) {
    wave_engine engine(kBlock, kRate);
    auto* out = engine.add<ug_wave_out>();
    wave_engine::wire(engine.constant(1.0f), 0, out, ug_wave_out::kLeftPlug);
    wave_engine::set_value(out, ug_wave_out::kFileNamePlug, "first");
    wave_engine::set_value(out, ug_wave_out::kModePlug, "0");
    engine.start();
    ASSERT_TRUE(engine.run(kBlock));
    EXPECT_TRUE(engine.messages().empty());  // the values every unit gets at its start
    wave_engine::set_value(out, ug_wave_out::kFileNamePlug, "second");
    ASSERT_TRUE(engine.run(kBlock));
    wave_engine::set_value(out, ug_wave_out::kModePlug, "2");
    ASSERT_TRUE(engine.run(kBlock));
    const std::vector<std::string> messages = engine.messages();
    // The host keeps its messages and messages() does not clear them, so this is the total since
    // the start: one for the name and one for the mode.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "ug_wave_out : For change to take effect, Restart sound");
    EXPECT_EQ(messages[1], messages[0]);
    out->close();
    EXPECT_EQ(wave_test::soxi("-s", engine.file("first.wav")), "192");
    EXPECT_FALSE(std::filesystem::exists(engine.file("second.wav")));
}

// The target already exists as something other than a regular file. The first block must fail, one
// message must give the reason, and the target must stay in place with no temporary file beside
// it.
TEST(WaveWriter, ATargetThatIsNoRegularFileIsRefusedAndStopsTheEngine) {
    struct target_case {
        const char* kind;
        // A void function because ASSERT_EQ, used in the FIFO case, returns from the function it
        // stands in. A failure there leaves the lambda, not the test.
        void (*make)(const std::string& path);
    };
    const target_case cases[] = {
        {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
    };
    for (const target_case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A new engine for each case brings an empty folder, so the x.wav of the case before is
        // not in the way.
        wave_engine engine(kBlock, kRate);
        const std::string path = engine.file("x.wav");
        c.make(path);
        auto* recorder = engine.add<ug_wave_recorder>();
        wave_engine::wire(engine.constant(1.0f), 0, recorder, ug_wave_out::kLeftPlug);
        wave_engine::set_value(recorder, ug_wave_out::kFileNamePlug, "x");
        engine.start();
        EXPECT_FALSE(engine.run(kBlock));
        recorder->close();
        EXPECT_EQ(engine.messages(),
                  std::vector<std::string>{
                      "ug_wave_recorder : File open error : " + path +
                      " (not a regular file (a folder, device or FIFO): " + path + ")"});
        EXPECT_EQ(wave_test::folder_entries(engine.folder().path()),
                  std::vector<std::string>{"x.wav"});
    }
}

// Runs both modes with the same short Sample Time and with Report Stats on. What differs is
// whether the time limit and the statistics take effect.
TEST(WaveWriter, SpeakerAndNoAudioWriteNoFile) {
    for (const char* mode : {"1", "2"}) {
        SCOPED_TRACE(mode);
        wave_engine engine(kBlock, kRate);
        auto* out = engine.add<ug_wave_out>();
        wave_engine::wire(engine.constant(1.0f), 0, out, ug_wave_out::kLeftPlug);
        wave_engine::set_value(out, ug_wave_out::kFileNamePlug, "nothing");
        wave_engine::set_value(out, ug_wave_out::kModePlug, mode);
        wave_engine::set_value(out, 4, "0.01");  // 441 samples
        wave_engine::set_value(out, 6, "1");     // Report Stats
        engine.start();
        // The limit is 32 blocks, well past the 441 samples, so an untimed run shows up by
        // reaching it. The timed one ends with block 7, at 7 x 64 = 448.
        const sample_time ran = engine.run_until_stopped(2048);
        out->close();
        EXPECT_FALSE(std::filesystem::exists(engine.file("nothing.wav")));
        const std::vector<std::string> messages = engine.messages();
        if (std::string(mode) == "1") {
            // Speaker: nothing timed, nothing reported.
            EXPECT_EQ(ran, 2048);
            EXPECT_TRUE(messages.empty());
        } else {
            // No Audio: the stop at sample 440, the statistics.
            EXPECT_EQ(ran, 448);
            // Frames are counted even though none goes to a file, and the count ends at the Sample
            // Time, not at the end of the block.
            EXPECT_EQ(out->frame_count(), 441u);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].rfind("ug_wave_out : 0.0 seconds of sound rendered in ", 0), 0u)
                << messages[0];
        }
    }
}

// Whether the project or a wire gives it, a name is a relative name inside the data folder
// with the recorder's own extension.
TEST(WaveWriter, NamesStayInTheDataFolderWithTheirExtension) {
    struct name_case {
        const char* name;
        const char* written;  // relative to the data folder; none: refused
    };
    // An extension matches in either case and stays as typed, while a foreign one is kept and
    // ".wav" put after it. Backslashes count as folder separators, and the subfolders named here
    // do not exist beforehand, so the recorder has to create them.
    const name_case cases[] = {
        {"inside", "inside.wav"},
        {"TAKE.WAV", "TAKE.WAV"},
        {"notes.txt", "notes.txt.wav"},
        {"sub/take", "sub/take.wav"},
        {"sub\\deeper\\take.wav", "sub/deeper/take.wav"},
        {"../escaped", nullptr},
        {"sub/../../escaped", nullptr},
        {"/tmp/abs", nullptr},
        {"C:\\takes\\a.wav", nullptr},
    };
    for (const bool wired : {false, true}) {
        for (const name_case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (wired ? " (wired)" : " (project)"));
            wave_engine engine(kBlock, kRate);
            auto* recorder = engine.add<ug_wave_recorder>();
            wave_engine::wire(engine.constant(1.0f), 0, recorder, ug_wave_out::kLeftPlug);
            if (wired) {
                auto* text = engine.add<engine_test::test_value_source>();
                text->text_ = c.name;
                // Plug 4 is the output of the text source here, not the recorder's Sample Time.
                wave_engine::wire(text, 4, recorder, ug_wave_out::kFileNamePlug);
            } else {
                wave_engine::set_value(recorder, ug_wave_out::kFileNamePlug, c.name);
            }
            engine.start();
            const sample_time ran = engine.run_until_stopped(kBlock * 4);
            recorder->close();
            const std::vector<std::string> messages = engine.messages();
            if (c.written != nullptr) {
                EXPECT_EQ(ran, kBlock * 4);
                EXPECT_TRUE(messages.empty());
                EXPECT_EQ(wave_test::soxi("-s", engine.file(c.written)), "256");
            } else {
                // Not a single block runs after a refusal, whichever way the name came in.
                EXPECT_EQ(ran, 0);
                // The message quotes the name as it was given, with its backslashes and without an
                // added extension.
                EXPECT_EQ(messages,
                          std::vector<std::string>{
                              "ug_wave_recorder : File name refused: \"" + std::string(c.name) +
                              "\" must be a relative name without \"..\" inside the "
                              "data folder " +
                              engine.folder().path() + "/"});
                // Empty also means that no subfolder was made before the name was refused, as
                // "sub/../../escaped" might have caused.
                EXPECT_TRUE(wave_test::folder_entries(engine.folder().path()).empty());
            }
        }
    }
    // This path lies outside the engines' own folders, which are all that gets removed after a
    // run. A file of this name from elsewhere would fail the test too.
    EXPECT_FALSE(std::filesystem::exists("/tmp/abs.wav"));
}

TEST(WaveWriter, AMissingDataFolderIsCreated) {
    wave_engine engine(kBlock, kRate);
    // Moves the data folder alone; the host's resolve_file_path still completes names into the
    // engine's own folder. Finding the take under Synth/data shows which of the two the recorder
    // follows. Two levels are missing, so both have to be created.
    engine.host().data_folder_ = engine.file("Synth/data/");
    auto* recorder = engine.add<ug_wave_recorder>();
    wave_engine::wire(engine.constant(1.0f), 0, recorder, ug_wave_out::kLeftPlug);
    wave_engine::set_value(recorder, ug_wave_out::kFileNamePlug, "take");
    engine.start();
    ASSERT_TRUE(engine.run(kBlock));
    recorder->close();
    EXPECT_EQ(wave_test::soxi("-s", engine.file("Synth/data/take.wav")), "64");
}

// The last take survives a run that records nothing, and a run that is still going (a host
// that dies mid-take) leaves it as it was until the new take is complete.
TEST(WaveWriter, TheLastTakeIsReplacedOnlyByATakeThatHoldsSomething) {
    wave_engine engine(kBlock, kRate);
    const std::string path = engine.file("take.wav");
    // Plain text instead of a WAV file, so that any write to it, even an empty header, changes the
    // comparison.
    wave_test::write_file(path, "the last take");
    struct run_case {
        const char* what;
        const char* sample_time;
        int samples;
    };
    // Two ways to a take without frames: closing before a block has run, and a Sample Time of 0
    // that leaves a whole block with nothing to keep.
    const run_case empty_runs[] = {{"stopped before a block", "4", 0},
                                   {"Sample Time 0", "0", kBlock}};
    for (const run_case& c : empty_runs) {
        SCOPED_TRACE(c.what);
        wave_engine run(kBlock, kRate);
        // Each of these engines has a scratch folder of its own, so it is pointed at the outer
        // one, where the earlier take lies.
        run.host().data_folder_ = engine.folder().path() + "/";
        auto* recorder = run.add<ug_wave_recorder>();
        wave_engine::wire(run.constant(1.0f), 0, recorder, ug_wave_out::kLeftPlug);
        wave_engine::set_value(recorder, ug_wave_out::kFileNamePlug, "take");
        wave_engine::set_value(recorder, 4, c.sample_time);
        run.start();
        if (c.samples > 0)
            run.run(c.samples);
        recorder->close();
        EXPECT_EQ(wave_test::file_text(path), "the last take");
        EXPECT_EQ(wave_test::folder_entries(engine.folder().path()),
                  std::vector<std::string>{"take.wav"});
    }

    auto* recorder = engine.add<ug_wave_recorder>();
    wave_engine::wire(engine.constant(1.0f), 0, recorder, ug_wave_out::kLeftPlug);
    wave_engine::set_value(recorder, ug_wave_out::kFileNamePlug, "take");
    engine.start();
    // Enough for full pages to have gone to the worker, so the old content below survives real
    // writes and not just buffered samples.
    ASSERT_TRUE(engine.run(3 * 1024));
    wave_file_worker::wait_until_idle();
    EXPECT_EQ(wave_test::file_text(path), "the last take");
    recorder->close();
    // Closing puts the new take in place of the old one, including the samples that were still in
    // the buffer: 3 x 1024 = 3072.
    EXPECT_EQ(wave_test::soxi("-s", path), "3072");
    EXPECT_EQ(wave_test::folder_entries(engine.folder().path()),
              std::vector<std::string>{"take.wav"});
}

// Whatever blocks the host runs, the take holds exactly trunc(Sample Time x rate) frames.
TEST(WaveWriter, TheTakeIsExactlySampleTimeLong) {
    struct length_case {
        int host_block;
        const char* sample_time;
        double rate;
        int frames;
    };
    // Block sizes that do not divide the length, and one of a single sample. 0.001 s at 44100 Hz
    // is 44.1 samples, which has to be cut to 44.
    const length_case cases[] = {
        {64, "0.1", 44100.0, 4410}, {1000, "0.1", 44100.0, 4410}, {997, "0.25", 48000.0, 12000},
        {1, "0.001", 44100.0, 44},  {4096, "1", 44100.0, 44100},
    };
    for (const length_case& c : cases) {
        SCOPED_TRACE(c.host_block);
        wave_engine engine(c.host_block, c.rate);
        auto* recorder = engine.add<ug_wave_recorder>();
        wave_engine::wire(engine.constant(1.0f), 0, recorder, ug_wave_out::kLeftPlug);
        wave_engine::set_value(recorder, ug_wave_out::kFileNamePlug, "take");
        wave_engine::set_value(recorder, 4, c.sample_time);
        engine.start();
        const sample_time ran = engine.run_until_stopped(10 * 48000);
        recorder->close();
        // The engine runs whole blocks, so it may go past the take: with blocks of 1000 it runs
        // 5000 samples for 4410 frames. The file must have the exact number all the same.
        EXPECT_GE(ran, c.frames);
        EXPECT_EQ(wave_test::soxi("-s", engine.file("take.wav")), std::to_string(c.frames));
    }
}

}  // namespace
