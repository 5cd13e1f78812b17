// Recording and playing allocate nothing on the audio thread once the engine runs: pages go
// to the file worker, samples come from memory.
#include <gtest/gtest.h>

#include <vector>

#include "modules/signal/wave_file/ug_wave_player.h"
#include "modules/signal/wave_file/ug_wave_recorder.h"
#include "support/counting_new.h"
#include "wave_test_rig.h"

namespace {

using wave_test::wave_engine;

TEST(WaveAudioThread, RecordingAndPlayingAllocateNothing) {
    wave_engine engine(64, 44100.0);
    std::vector<int16_t> frames(3000);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<int16_t>(i * 7);
    ASSERT_TRUE(wave_test::sox_make_wav(engine.file("loop.wav"), frames.data(), frames.size() * 2,
                                        "-e signed -b 16 -c 1", 44100));
    auto* player = engine.add<ug_wave_player>();
    // A gate that rises every 5000 samples and a pitch that streams.
    auto* gate = engine.streaming([](sample_time t) { return t % 5000 < 4000 ? 0.1f : 0.0f; });
    auto* pitch = engine.streaming(
        [](sample_time t) { return 0.5f + 0.05f * static_cast<float>(t % 1000) / 1000.0f; });
    wave_engine::wire(gate, 0, player, ug_wave_in::kGatePlug);
    wave_engine::wire(pitch, 0, player, ug_wave_in::kPitchPlug);
    wave_engine::set_value(player, ug_wave_in::kFileNamePlug, "loop");
    auto* recorder = engine.add<ug_wave_recorder>();
    wave_engine::wire(player, ug_wave_in::kLeftPlug, recorder, ug_wave_out::kLeftPlug);
    wave_engine::wire(player, ug_wave_in::kRightPlug, recorder, ug_wave_out::kRightPlug);
    wave_engine::set_value(recorder, ug_wave_out::kFileNamePlug, "copy");
    wave_engine::set_value(recorder, 3, "1");  // 32-bit float
    engine.start();
    ASSERT_TRUE(engine.run(256));  // the values every unit takes at its start

    long allocations = 0;
    {
        const counting_new::this_thread counting;
        for (int block = 0; block < 400; ++block)
            ASSERT_TRUE(engine.run(64));
        allocations = counting.count();
    }
    EXPECT_EQ(allocations, 0);
    recorder->close();
    EXPECT_EQ(wave_test::soxi("-s", engine.file("copy.wav")), "25856");
}

}  // namespace
