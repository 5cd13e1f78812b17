/*
 * Renders through the test plug-in and compares what comes out with what went in, both audio and
 * MIDI, for block sizes that divide the length unevenly. Since that plug-in passes both through
 * unchanged, a difference points to how the renderer cuts its input into blocks and joins the
 * output. Further tests read the time information left after a render and check the result when no
 * plug-in could be loaded.
 */
#include <gtest/gtest.h>

#include <random>

#include "hosting/offline_renderer.h"
#include "hosting_test_support.h"
#include "platform/message_sink.h"

namespace {

using namespace vl;

// The fixed seed gives the same samples on each run. Channels are filled one after another from
// one generator, so they differ and a swap of channels would be noticed.
std::vector<std::vector<float>> noise(size_t frames, int channels) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1.f, 1.f);
    std::vector<std::vector<float>> out(static_cast<size_t>(channels), std::vector<float>(frames));
    for (auto& channel : out)
        for (float& v : channel)
            v = value(random);
    return out;
}

TEST(OfflineRenderer, PassThroughIsBitExactAtEveryBlockSize) {
    const auto input = noise(10000, 2);
    // Covers single frames, blocks that leave a remainder (10000 is 158 * 63 + 46) and a block
    // longer than the whole render.
    for (int32_t block : {1, 63, 441, 997, 4096, 20000}) {
        OfflineRenderer renderer(44100, block);
        ASSERT_EQ(renderer.Load(test::test_effect_path()), 0);
        const auto output = renderer.Render(input, {}, 10000);
        ASSERT_EQ(output.size(), 2u);
        EXPECT_EQ(output, input) << "block " << block;
        EXPECT_FALSE(renderer.Plugin().IsResumed()) << "switched off after the render";
    }
}

TEST(OfflineRenderer, MonoInputFeedsEveryInputAndShortInputEndsInSilence) {
    // With blocks of 100 the 150 input frames end in the middle of the second block, so the rest
    // of that block and the whole third must be filled with zeros.
    OfflineRenderer renderer(48000, 100);
    ASSERT_EQ(renderer.Load(test::test_effect_path()), 0);
    const auto mono = noise(150, 1);
    const auto output = renderer.Render(mono, {}, 300);
    ASSERT_EQ(output.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        EXPECT_TRUE(
            std::equal(mono[0].begin(), mono[0].end(), output[static_cast<size_t>(c)].begin()));
        EXPECT_EQ(output[static_cast<size_t>(c)][299], 0.f);
    }
}

TEST(OfflineRenderer, MidiArrivesAtItsFramesWhateverTheBlocks) {
    // Placed around the edges of 441-frame blocks: 440 is the last frame of the first, 441 and 882
    // start the next two. The two events at 882 must keep their order, and 9999 is the last frame
    // rendered.
    const std::vector<TimedMidi> midi = {{0, 0x90, 60, 100}, {440, 0x90, 62, 90},
                                         {441, 0x80, 60, 0}, {882, 0xB0, 7, 64},
                                         {882, 0xB0, 10, 0}, {9999, 0x80, 62, 0},
                                         {10000, 0x90, 1, 1}};  // the last one is past the end
    for (int32_t block : {441, 997, 64}) {
        OfflineRenderer renderer(44100, block);
        ASSERT_EQ(renderer.Load(test::test_effect_path()), 0);
        renderer.Render({}, midi, 10000);
        const auto& back = renderer.MidiOut();
        // Six of the seven come back; the one at frame 10000 must not be delivered.
        ASSERT_EQ(back.size(), 6u) << "block " << block;
        for (size_t i = 0; i < back.size(); ++i) {
            EXPECT_EQ(back[i].frame, midi[i].frame) << "block " << block << " event " << i;
            EXPECT_EQ(back[i].status, midi[i].status);
            EXPECT_EQ(back[i].data1, midi[i].data1);
            EXPECT_EQ(back[i].data2, midi[i].data2);
        }
    }
}

TEST(OfflineRenderer, TimeInformationFollowsTheTempoMap) {
    OfflineRenderer renderer(48000, 480);
    ASSERT_EQ(renderer.Load(test::test_effect_path()), 0);
    // The change at tick 960 is two quarters of 0.5 s in, which is at 1.0 s.
    renderer.SetTempoMap(TempoMap(480, {{0, 500000}, {960, 250000}}));
    // 96000 frames are 200 blocks of 480. The last one starts at 199 * 480, and its time
    // information is what the test reads afterwards.
    renderer.Render({}, {}, 48000 * 2);
    const VstTimeInfo* info = renderer.GetTimeInfo(0);
    // The last block starts at 95520 frames = 1.99 s: 2 quarters in the first second, then
    // 240 bpm for 0.99 s.
    EXPECT_DOUBLE_EQ(info->samplePos, 95520);
    EXPECT_DOUBLE_EQ(info->sampleRate, 48000);
    EXPECT_DOUBLE_EQ(info->tempo, 240);
    EXPECT_NEAR(info->ppqPos, 2 + 0.99 * 4, 1e-9);
    // Masked, because other flags may be set as well.
    EXPECT_EQ(info->flags & (TIME_PLAYING | TIME_PPQ_VALID | TIME_TEMPO_VALID),
              TIME_PLAYING | TIME_PPQ_VALID | TIME_TEMPO_VALID);
    EXPECT_EQ(renderer.GetBlockSize(), 480);
    EXPECT_EQ(renderer.GetSampleRate(), 48000);
}

TEST(OfflineRenderer, NothingLoadedRendersNothing) {
    MessageSink::instance().set_echo(false);
    OfflineRenderer renderer(44100, 64);
    EXPECT_EQ(renderer.Load("/nonexistent/plug.so"), 1);
    // An empty result has no channels at all, which differs from channels of silence.
    EXPECT_TRUE(renderer.Render({}, {}, 1000).empty());
    MessageSink::instance().set_echo(true);
}

}  // namespace
