// The README's main job with the built tools, as tools/render-demo.sh runs them: the demo
// project written by make_demo_project, embedded into a copy of the plug-in by embed_project,
// and examples/demo.mid rendered through it by vlhost. The first note (a lone A4) must sound at
// 440 Hz well above silence, and nothing may clip or stop being a number.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "demo_audio_analysis.h"
#include "hosting/wav_file.h"
#include "plugin_test_support.h"
#include "tools/make_demo_project/demo_project.h"

namespace {

using namespace plugin_test;

TEST(DemoRender, TheToolsTurnTheDemoMidiFileIntoMusic) {
    Scratch scratch;
    const std::string project = scratch.Path("demo.vl1");
    const std::string library = scratch.Path("VelostrumDemo.so");
    const std::string wav = scratch.Path("demo.wav");
    const std::string midi = std::string(VELOSTRUM_SOURCE_DIR) + "/examples/demo.mid";
    std::string output;
    ASSERT_EQ(run_program(built("tools/make_demo_project") + " " + project, &output), 0) << output;
    ASSERT_EQ(run_program(built("tools/embed_project") + " " + project + " " +
                              built("plugin/velostrum_vst.so") + " " + library,
                          &output),
              0)
        << output;
    ASSERT_EQ(run_program(built("tools/vlhost") + " " + library + " --midi " + midi +
                              " --rate 44100 --block 512 --output " + wav,
                          &output),
              0)
        << output;
    EXPECT_NE(output.find("plugin: Velostrum Demo"), std::string::npos) << output;
    EXPECT_NE(output.find("inputs 0, outputs 2"), std::string::npos) << output;
    EXPECT_NE(output.find("channel 2: peak"), std::string::npos) << output;

    vl::WavAudio audio;
    std::string error;
    ASSERT_TRUE(vl::read_wav_file(wav, audio, error)) << error;
    ASSERT_EQ(audio.channels.size(), 2u);
    EXPECT_EQ(audio.sample_rate, 44100);
    const double rate = audio.sample_rate;
    // The file's last note ends after 39 s; the render runs on through the release.
    EXPECT_GT(audio.Frames(), static_cast<size_t>(39.5 * rate));
    // The right channel is the left one plus its echo, to the sample.
    const size_t echo_lag = static_cast<size_t>(std::lround(demo::kEchoSeconds * rate));
    EXPECT_LT(
        demo_test::echo_error(audio.channels[0], audio.channels[1], echo_lag, demo::kEchoGain),
        1e-6);
    EXPECT_GT(
        demo_test::echo_error(audio.channels[0], audio.channels[1], echo_lag + 1, demo::kEchoGain),
        0.01);

    const std::span<const float> left(audio.channels[0]);
    const demo_test::Level whole = demo_test::level_of(left);
    EXPECT_EQ(whole.non_finite, 0u);
    EXPECT_LT(whole.peak, 0.9);  // no clipping, with room to spare
    EXPECT_GT(whole.rms, 0.03);  // music all along, not a blip

    // The lone A4 before the chords come in at 1.2 s (it ends at 0.89 s).
    const std::span<const float> first =
        left.subspan(static_cast<size_t>(0.05 * rate), static_cast<size_t>(0.8 * rate));
    const demo_test::Level note = demo_test::level_of(first);
    EXPECT_GT(note.rms, 0.02);  // -34 dBFS or louder
    const double f0 = demo_test::strongest_frequency(first, rate, 300.0, 600.0);
    EXPECT_NEAR(demo_test::cents_between(f0, 440.0), 0.0, 3.0) << f0 << " Hz";
    const double fundamental = demo_test::magnitude_at(first, rate, f0);
    for (int h = 2; h <= 6; ++h)
        EXPECT_LT(demo_test::magnitude_at(first, rate, h * f0), fundamental) << "partial " << h;
    // Between the note's release and the first chord there is a gap of silence.
    EXPECT_LT(demo_test::level_of(
                  left.subspan(static_cast<size_t>(1.15 * rate), static_cast<size_t>(0.04 * rate)))
                  .peak,
              1e-3);
}

}  // namespace

// The whole demo song, with its notes after silence, through the built tools at host blocks from
// one frame to 4096: the same samples, bit for bit.
TEST(DemoRender, TheSongSoundsTheSameAtEveryHostBlockSize) {
    Scratch scratch;
    const std::string project = scratch.Path("demo.vl1");
    const std::string library = scratch.Path("VelostrumDemo.so");
    const std::string midi = std::string(VELOSTRUM_SOURCE_DIR) + "/examples/demo.mid";
    std::string output;
    ASSERT_EQ(run_program(built("tools/make_demo_project") + " " + project, &output), 0) << output;
    ASSERT_EQ(run_program(built("tools/embed_project") + " " + project + " " +
                              built("plugin/velostrum_vst.so") + " " + library,
                          &output),
              0)
        << output;
    std::vector<std::vector<float>> reference;
    for (const int block : {512, 1, 64, 441, 4096}) {
        const std::string wav = scratch.Path("block" + std::to_string(block) + ".wav");
        ASSERT_EQ(run_program(built("tools/vlhost") + " " + library + " --midi " + midi +
                                  " --block " + std::to_string(block) + " --output " + wav,
                              &output),
                  0)
            << output;
        vl::WavAudio audio;
        std::string error;
        ASSERT_TRUE(vl::read_wav_file(wav, audio, error)) << error;
        if (reference.empty()) {
            reference = audio.channels;
            ASSERT_EQ(reference.size(), 2u);
            continue;
        }
        ASSERT_EQ(audio.channels.size(), reference.size()) << block;
        for (size_t c = 0; c < reference.size(); ++c) {
            ASSERT_EQ(audio.channels[c].size(), reference[c].size()) << block;
            size_t first_difference = reference[c].size();
            for (size_t i = 0; i < reference[c].size() && first_difference == reference[c].size();
                 ++i)
                if (audio.channels[c][i] != reference[c][i])
                    first_difference = i;
            EXPECT_EQ(first_difference, reference[c].size())
                << "block " << block << ", channel " << c << " differs from sample "
                << first_difference;
        }
    }
}
