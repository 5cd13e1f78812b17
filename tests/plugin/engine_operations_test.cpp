// The engine operations that editing uses: the engine thread started, stopped (with its
// time-out) and restarted around a structural change, so that an edit while it runs gives the
// tree and the sound of the same edit made with the engine stopped.
#include <chrono>
#include <thread>

#include "editing_app.h"
#include "engine/vl_exception.h"

namespace plugin_test {
namespace {

using EngineOperations = EditingApp;

TEST_F(EngineOperations, StartEngineRunsTheMastersLoopOnAThreadOfItsOwn) {
    MakeChain();
    ASSERT_TRUE(app_->StartEngine(RootView()));
    EXPECT_TRUE(app_->IsEngineRunning());
    const std::vector<float> heard = Hear(kRenderSamples);
    ASSERT_EQ(heard.size(), static_cast<size_t>(kRenderSamples));
    // Ramp x 2 x 3, sample-exact from the engine's first sample.
    for (int n : {0, 1, 63, 64, 500, 639})
        EXPECT_FLOAT_EQ(heard[static_cast<size_t>(n)], project_test::ramp_unit::sample_at(n) * 6);

    app_->StopEngine();
    EXPECT_EQ(app_->AudioMaster(), nullptr);
    EXPECT_EQ(app_->Thread(), nullptr);
    EXPECT_EQ(Recorder()->Unit(), nullptr);
}

TEST_F(EngineOperations, AnEditWhileTheEngineRunsEqualsTheSameEditWithTheEngineStopped) {
    // With the engine running: containerise, which stops and restarts it.
    MakeChain();
    ASSERT_TRUE(app_->StartEngine(RootView()));
    ASSERT_EQ(Hear(128).size(), 128u);
    const int engines_before = shared_recorder_unit::opened;

    ASSERT_NE(Root().ContaineriseSelection(), nullptr);

    // Stopped for the change and started again: a new engine runs.
    EXPECT_TRUE(app_->IsEngineRunning());
    EXPECT_EQ(shared_recorder_unit::opened, engines_before + 1);
    const std::vector<float> heard_running = Hear(kRenderSamples);
    app_->StopEngine();
    const std::vector<uint8_t> tree_running = Snapshot();

    // The same edit on the same patch with no engine.
    ASSERT_TRUE(Document().NewDocument());
    MakeChain();
    ASSERT_FALSE(app_->IsEngineRunning());
    ASSERT_NE(Root().ContaineriseSelection(), nullptr);
    EXPECT_FALSE(app_->IsEngineRunning());
    const std::vector<uint8_t> tree_stopped = Snapshot();
    const std::vector<float> heard_stopped = Render();

    EXPECT_EQ(tree_running, tree_stopped);
    ASSERT_EQ(heard_running.size(), static_cast<size_t>(kRenderSamples));
    EXPECT_EQ(heard_running, heard_stopped);
    EXPECT_FLOAT_EQ(heard_running[300], project_test::ramp_unit::sample_at(300) * 6);
}

TEST_F(EngineOperations, AWireAddedWhileTheEngineRunsIsHeardAfterTheRestart) {
    CContainer& root = Root();
    CUG* ramp = Add(root, "1 KHz Tone", "Ramp");
    CUG* recorder = Add(root, "Audio Out", "Rec");
    ASSERT_TRUE(app_->StartEngine(RootView()));
    ASSERT_EQ(Hear(64), std::vector<float>(64, 0.0f));

    Wire(ramp, "Out", recorder, "In");

    EXPECT_TRUE(app_->IsEngineRunning());
    const std::vector<float> heard = Hear(kRenderSamples);
    ASSERT_EQ(heard.size(), static_cast<size_t>(kRenderSamples));
    EXPECT_FLOAT_EQ(heard[200], project_test::ramp_unit::sample_at(200));
}

TEST_F(EngineOperations, ToggleEngineStartsFromTheDocumentsRootAndStopsAgain) {
    MakeChain();
    app_->ToggleEngine();
    EXPECT_TRUE(app_->IsEngineRunning());
    EXPECT_EQ(app_->EngineRoot(), RootView());
    app_->ToggleEngine();
    EXPECT_FALSE(app_->IsEngineRunning());
    EXPECT_EQ(app_->AudioMaster(), nullptr);
}

TEST_F(EngineOperations, AnEngineThatDoesNotStopStaysWithTheMessage) {
    MakeChain("Inverter");
    holding_unit::hold = true;
    ASSERT_TRUE(app_->StartEngine(RootView()));
    const auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (!holding_unit::holding && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(holding_unit::holding);

    app_->SetStopWait(5, std::chrono::milliseconds(10));
    messages_.clear();
    app_->StopEngine();
    EXPECT_EQ(messages_.all(), std::vector<std::string>{kEngineNotRespondingMessage});
    EXPECT_NE(app_->AudioMaster(), nullptr);
    ASSERT_NE(app_->Thread(), nullptr);
    EXPECT_FALSE(app_->Thread()->HasEnded());

    // Released while a stop waits, the engine goes without a message.
    app_->SetStopWait(100, std::chrono::milliseconds(100));
    messages_.clear();
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        holding_unit::hold = false;
    });
    app_->StopEngine();
    release.join();
    EXPECT_TRUE(messages_.all().empty());
    EXPECT_EQ(app_->AudioMaster(), nullptr);
}

TEST_F(EngineOperations, AFeedbackPathStartsNoEngineThread) {
    CContainer& root = Root();
    CUG* a = Add(root, "Level Adj", "A");
    CUG* b = Add(root, "Level Adj", "B");
    Wire(a, "Out", b, "In");
    Wire(b, "Out", a, "In");
    messages_.clear();
    EXPECT_FALSE(app_->StartEngine(RootView()));
    EXPECT_EQ(app_->AudioMaster(), nullptr);
    EXPECT_EQ(app_->Thread(), nullptr);
    EXPECT_EQ(messages_.all(), std::vector<std::string>{kFeedbackPathMessage});
}

}  // namespace
}  // namespace plugin_test
