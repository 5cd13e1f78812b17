// The engine thread: it sets a started master running, runs its blocks one after another and
// ends at a stop request; a master that was never started never runs.
#include <gtest/gtest.h>

#include <chrono>
#include <span>
#include <thread>

#include "engine/engine_thread.h"
#include "engine/vl_audio_master.h"

namespace {

constexpr int kBlock = 64;
constexpr auto kPatience = std::chrono::seconds(20);

TEST(EngineThread, RunsTheStartedMastersBlocksUntilAStopRequest) {
    VlAudioMaster master;
    master.SetHostBlockSize(kBlock);
    master.Start(std::span<ug_base* const>{});
    EngineThread thread(master, kBlock, 44100.0, false);
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(master.IsRunning());
    const auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (thread.BlocksRun() < 10 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::yield();
    EXPECT_FALSE(thread.HasEnded());

    master.RequestStop();
    ASSERT_TRUE(
        thread.WaitForEnd(std::chrono::duration_cast<std::chrono::milliseconds>(kPatience)));
    EXPECT_TRUE(thread.HasEnded());
    EXPECT_FALSE(master.IsRunning());
    // Every block the thread counted moved the clock by one block; the stopping call none.
    EXPECT_EQ(master.Clock(), static_cast<sample_time>(thread.BlocksRun()) * kBlock);
}

TEST(EngineThread, KeepsToRealTime) {
    VlAudioMaster master;
    master.SetHostBlockSize(441);
    master.Start(std::span<ug_base* const>{});
    EngineThread thread(master, 441, 44100.0, true);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(thread.Start());
    while (thread.BlocksRun() < 10 && std::chrono::steady_clock::now() < started + kPatience)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto elapsed = std::chrono::steady_clock::now() - started;
    master.RequestStop();
    thread.Join();
    // Ten blocks of 10 ms each: the tenth waits out the ninth's 10 ms at least.
    EXPECT_GE(elapsed, std::chrono::milliseconds(90));
}

TEST(EngineThread, AMasterNeverStartedDoesNotRun) {
    VlAudioMaster master;
    EngineThread thread(master, kBlock, 44100.0, false);
    EXPECT_FALSE(thread.Start());
    EXPECT_TRUE(thread.WaitForEnd(std::chrono::milliseconds(5000)));
    EXPECT_EQ(thread.BlocksRun(), 0);
    EXPECT_EQ(master.Clock(), 0);
}

}  // namespace
