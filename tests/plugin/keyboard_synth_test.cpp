// A panel keyboard playing the demo synth: keys typed on it and latch mode reach the voices as
// notes, and the voices sound at the key's pitch; a released or unlatched key falls silent.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "document/container.h"
#include "document/module_registry.h"
#include "document/project_engine.h"
#include "engine/lookup_table.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "module_docs/controls/ctl_keyboard2.h"
#include "platform/message_sink.h"
#include "plugin/document_project_services.h"
#include "plugin/unit_registration.h"
#include "tests/plugin/demo_audio_analysis.h"
#include "tools/make_demo_project/demo_project.h"

namespace {

constexpr int kBlock = 64;
constexpr double kRate = 44100.0;
// Equal-tempered middle C with A4 at 440 Hz, the pitch the typed Q key is expected to play.
constexpr double kMiddleCHz = 261.6256;

// Looks at direct children only. The first title match decides the result, so it is null both when
// no title matches and when that match is not a container.
CContainer* child_container(CContainer& parent, std::string_view title) {
    for (CUG* module : parent.ChildModules())
        if (module->GetTitle() == title)
            return dynamic_cast<CContainer*>(module);
    return nullptr;
}

// Each test gets a fresh demo project with a keyboard added and wired to the voices. Members are
// destroyed in reverse order, so the engine goes before the master, the document root, the lookup
// tables and the services declared above it.
class KeyboardSynth : public ::testing::Test {
protected:
    void SetUp() override {
        register_built_unit_classes();
        vl::MessageSink::instance().set_echo(false);
        services_ = std::make_unique<DocumentProjectServices>("", "");
        root_ = demo::build_demo_root(services_->Registry());
        CContainer* top = child_container(*root_, demo::kTopTitle);
        ASSERT_NE(top, nullptr);
        CContainer* voices = child_container(*top, demo::kVoicesTitle);
        ASSERT_NE(voices, nullptr);
        keyboard_ = dynamic_cast<Ctl_Keyboard2*>(
            top->AddChild(services_->Registry().CreateEditorObject("KeyBoard")));
        ASSERT_NE(keyboard_, nullptr);
        CPlug2* voices_midi = voices->FindPlugByKind(DR_IN, DT_MIDI, 0);
        ASSERT_NE(voices_midi, nullptr);
        // The keyboard must be added and connected before ProjectEngine::Build, which is given the
        // finished document tree.
        ASSERT_NE(keyboard_->FindPlug("MIDI Out")->Connect(voices_midi), nullptr);
        for (CUG* module : top->ChildModules())
            if (module->GetTitle() == demo::kEchoTitle)
                echo_ = module;
        ASSERT_NE(echo_, nullptr);

        master_.SetSampleRate(kRate);
        master_.SetHostBlockSize(kBlock);
        master_.SetLookupTables(&tables_);
        EngineBuildFailure failure;
        engine_ = ProjectEngine::Build(*root_, master_, &failure);
        ASSERT_NE(engine_, nullptr) << failure.message;
        engine_->Start();
        master_.SetRunning(true);
    }
    void TearDown() override {
        // Drops the engine while the document and master still exist. This also runs after a
        // failed ASSERT in SetUp, when engine_ may still be null, and reset accepts that.
        engine_.reset();
        vl::MessageSink::instance().clear();
        vl::MessageSink::instance().set_echo(true);
    }
    // The voices' sum as the echo reads it, for that many seconds.
    std::vector<float> Render(double seconds) {
        std::vector<float> out;
        const UPlug* input = echo_->UnitForPlug(echo_->FindPlug("Signal In"));
        // Integer division drops a partial block: 0.1 s is 4410 samples, giving 68 blocks or 4352
        // samples.
        const int blocks = static_cast<int>(seconds * kRate) / kBlock;
        for (int b = 0; b < blocks; ++b) {
            master_.Process(kBlock);
            // The pointer is fetched again after each Process call and the block is copied out
            // before the next one runs.
            const float* samples = input->GetSamples();
            out.insert(out.end(), samples, samples + kBlock);
        }
        return out;
    }

    std::unique_ptr<DocumentProjectServices> services_;
    LookupTableRegistry tables_;
    std::unique_ptr<CContainer> root_;
    VlAudioMaster master_;
    std::unique_ptr<ProjectEngine> engine_;
    Ctl_Keyboard2* keyboard_ = nullptr;
    CUG* echo_ = nullptr;
};

TEST_F(KeyboardSynth, ATypedKeySoundsAtItsPitchAndFallsSilentWhenReleased) {
    // Checks silence before any key, so later sound can be credited to the key press.
    EXPECT_LT(demo_test::level_of(Render(0.1)).peak, 1e-6);
    keyboard_->OnKeyDown('Q', 0);  // middle C
    const std::vector<float> held = Render(0.6);
    // Skips the first quarter and last quarter of the note, leaving the middle half: 13216 of
    // 26432 samples, about 0.3 s. The span points into held, which must stay alive.
    const std::span<const float> steady(held.data() + held.size() / 4, held.size() / 2);
    EXPECT_GT(demo_test::level_of(steady).rms, 0.02);
    // The search range leaves out the octaves at about 131 and 523 Hz. The 5 cent tolerance below
    // is about 0.76 Hz here.
    const double f0 = demo_test::strongest_frequency(steady, kRate, 150.0, 400.0);
    EXPECT_NEAR(demo_test::cents_between(f0, kMiddleCHz), 0.0, 5.0) << f0 << " Hz";
    keyboard_->OnKeyUp('Q');
    const std::vector<float> released = Render(1.0);
    // Only the final 0.1 s must be silent, which leaves roughly 0.9 s for the release to fade.
    EXPECT_LT(demo_test::level_of(std::span<const float>(released).last(4410)).peak, 1e-4);
}

TEST_F(KeyboardSynth, TurningLatchOffReleasesTheHeldNotes) {
    keyboard_->SetLatch(true);
    keyboard_->OnKeyDown('Q', 0);
    keyboard_->OnKeyUp('Q');  // latched: the note stays
    const std::vector<float> latched = Render(0.6);
    // Measures the last 0.2 s, well after the key-up, so a note that was merely fading out would
    // not pass as latched.
    EXPECT_GT(demo_test::level_of(std::span<const float>(latched).last(8820)).rms, 0.02);
    keyboard_->SetLatch(false);
    const std::vector<float> released = Render(1.0);
    EXPECT_LT(demo_test::level_of(std::span<const float>(released).last(4410)).peak, 1e-4);
}

}  // namespace
