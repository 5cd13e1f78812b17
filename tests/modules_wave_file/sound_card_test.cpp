// "Sound In" and "Sound Out" without a sound card: a project with them builds and runs, the
// inputs are consumed by nobody, the outputs stay silent, and both units go to sleep.
#include <gtest/gtest.h>

#include "modules/signal/wave_file/ug_soundcard_in.h"
#include "modules/signal/wave_file/ug_soundcard_out.h"
#include "wave_test_rig.h"

namespace {

using wave_test::wave_engine;

TEST(SoundCard, InputsAreSilentAndOutputsConsumeNothing) {
    wave_engine engine(64, 44100.0);
    auto* in = engine.add<ug_soundcard_in>();
    auto* out = engine.add<ug_soundcard_out>();
    auto* tone = engine.streaming([](sample_time t) { return (t % 2) ? 0.5f : -0.5f; });
    wave_engine::wire(tone, 0, out, 0);
    wave_engine::wire(in, 11, out, 11);
    std::vector<module_test::sample_sink*> sinks;
    for (int k = 0; k < ug_soundcard_in::kChannelCount; ++k)
        sinks.push_back(engine.sink_of(in, k));
    engine.start();
    ASSERT_TRUE(engine.run(1000));
    for (module_test::sample_sink* sink : sinks) {
        for (sample_time t = 0; t < 1000; ++t)
            ASSERT_EQ(sink->at(t), 0.0f);
        EXPECT_TRUE(sink->states_after_start().empty());
    }
    EXPECT_TRUE(in->is_sleeping());
    EXPECT_TRUE(out->is_sleeping());
    EXPECT_TRUE(engine.messages().empty());
}

}  // namespace
