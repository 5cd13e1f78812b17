// "Feedback Delay" modules in built projects: a loop through one builds and each trip round the
// loop takes one engine block, the output side is a second unit of the same module in the same
// container, both outputs move there, and the module survives a save and a load.
#include <gtest/gtest.h>

#include <vector>

#include "module_docs/feedback_delay_document.h"
#include "module_docs_project_rig.h"
#include "engine/midi_ring.h"
#include "engine/voice.h"
#include "modules/signal/delays/ug_feedback_delay.h"
#include "modules/signal/delays/ug_feedback_delay_out.h"

namespace editor_test {
namespace {

using project_test::gain_unit;
using project_test::recorder_unit;

class FeedbackDelayDocument : public EditorProject {
protected:
    // impulse -> delay -> gain x 0.5 -> back into the delay; the gain's output is recorded.
    void MakeLoop() { MakeLoopIn(root()); }
    void MakeLoopIn(CContainer& container) {
        impulse_ = AddTo(container, "1 KHz Tone", "Impulse");
        delay_ = AddTo<CFeedbackDelay>(container, "Feedback Delay", "Delay");
        gain_ = AddTo(container, "Level Adj", "Half");
        recorder_ = AddTo(container, "Audio Out", "Recorder");
        Plug(gain_, "Gain")->SetValueText("0.5");
        Wire(impulse_, "Out", delay_, "Audio In");
        Wire(delay_, "Audio Out", gain_, "In");
        Wire(gain_, "Out", delay_, "Audio In");
        Wire(gain_, "Out", recorder_, "In");
    }
    std::vector<float> Recorded(CUG* recorder) {
        auto* unit = UnitOf<recorder_unit>(recorder);
        return unit != nullptr ? unit->samples_ : std::vector<float>{};
    }

    CUG* impulse_ = nullptr;
    CFeedbackDelay* delay_ = nullptr;
    CUG* gain_ = nullptr;
    CUG* recorder_ = nullptr;
};

std::vector<size_t> nonzero_at(const std::vector<float>& samples) {
    std::vector<size_t> found;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != 0.0f)
            found.push_back(i);
    }
    return found;
}

TEST_F(FeedbackDelayDocument, ALoopThroughItBuildsAndTheImpulseReturnsOnceEachEngineBlock) {
    MakeLoop();
    ASSERT_TRUE(Build()) << failure_.message;
    EXPECT_EQ(failure_.kind, EngineBuildFailure::Kind::none);
    EXPECT_TRUE(messages_.all().empty());
    Run(kBlock * 5);
    const std::vector<float> samples = Recorded(recorder_);
    ASSERT_EQ(samples.size(), static_cast<size_t>(kBlock * 5));
    EXPECT_EQ(nonzero_at(samples), (std::vector<size_t>{64, 128, 192, 256}));
    EXPECT_EQ(samples[64], 0.5f);
    EXPECT_EQ(samples[128], 0.25f);
    EXPECT_EQ(samples[192], 0.125f);
    EXPECT_EQ(samples[256], 0.0625f);
}

TEST_F(FeedbackDelayDocument, TheSameLoopWithoutItIsAFeedbackPath) {
    // Two gains feeding each other: the build refuses and leaves no unit behind.
    CUG* impulse = Add("1 KHz Tone", "Impulse");
    CUG* first = Add("Level Adj", "First");
    CUG* second = Add("Level Adj", "Second");
    Wire(impulse, "Out", first, "In");
    Wire(first, "Out", second, "In");
    Wire(second, "Out", first, "In");
    EXPECT_FALSE(Build());
    EXPECT_EQ(failure_.kind, EngineBuildFailure::Kind::feedback_path);
    EXPECT_EQ(first->Unit(), nullptr);
}

TEST_F(FeedbackDelayDocument, TheOutputSideIsASecondUnitOfTheModuleThatFeedsTheOutputsWires) {
    MakeLoop();
    CUG* time_recorder = Add("Audio Out", "Time");
    Wire(delay_, "Delay Time Out", time_recorder, "In");
    ASSERT_TRUE(Build()) << failure_.message;

    auto* input_side = UnitOf<ug_feedback_delay>(delay_);
    ASSERT_NE(input_side, nullptr);
    auto* output_side = dynamic_cast<ug_feedback_delay_out*>(delay_->HiddenUnitOf());
    ASSERT_NE(output_side, nullptr);
    EXPECT_EQ(input_side->partner(), output_side);
    EXPECT_EQ(output_side->partner(), input_side);
    EXPECT_EQ(output_side->module(), static_cast<ug_module_link*>(delay_));
    EXPECT_EQ(output_side->parent(), &engine_->RootUnit());
    EXPECT_EQ(output_side->container(), input_side->container());
    EXPECT_EQ(output_side->plug_count(), delay_->PlugCount());

    // Both outputs leave from the output side; the input side's outputs carry no wire.
    for (int plug : {ug_feedback_delay::kAudioOutPlug, ug_feedback_delay::kDelayTimeOutPlug}) {
        SCOPED_TRACE(plug);
        EXPECT_FALSE(input_side->get_plug(plug)->IsConnected());
        EXPECT_TRUE(output_side->get_plug(plug)->IsConnected());
    }
    // Readers of the output side run before the input side takes the new block.
    EXPECT_LT(input_side->sort_order(), gain_->Unit()->sort_order());

    Run(kBlock * 2);
    const std::vector<float> delay_time = Recorded(time_recorder);
    ASSERT_FALSE(delay_time.empty());
    const float expected = static_cast<float>(kBlock / master_->SampleRate() * 100.0);
    EXPECT_FLOAT_EQ(delay_time.back(), expected);

    // Once the engine is gone the module keeps no unit of either side.
    engine_.reset();
    EXPECT_EQ(delay_->Unit(), nullptr);
    EXPECT_EQ(delay_->HiddenUnitOf(), nullptr);
}

TEST_F(FeedbackDelayDocument, InsideAnInnerContainerBothSidesHaveThatContainerAsParent) {
    // A container without a note source: its modules join the outer unit list, under its unit.
    auto* inner = AddTo<CContainer>(root(), "Container", "Inner");
    ASSERT_NE(inner, nullptr);
    MakeLoopIn(*inner);
    ASSERT_TRUE(Build()) << failure_.message;
    ASSERT_NE(inner->Unit(), nullptr);
    ASSERT_NE(delay_->HiddenUnitOf(), nullptr);
    EXPECT_EQ(delay_->Unit()->parent(), inner->Unit());
    EXPECT_EQ(delay_->HiddenUnitOf()->parent(), inner->Unit());
    Run(kBlock * 3);
    EXPECT_EQ(nonzero_at(Recorded(recorder_)), (std::vector<size_t>{64, 128}));
}

TEST_F(FeedbackDelayDocument, InAPolyphonicContainerTheVoicesShareOnePairOneBlockLate) {
    // midi -> [synth: notes -Gate-> delay] -> recorder. "Audio In" does not make the delay
    // polyphonic: the voices' gates add up into one pair, which hands the sum on one block late.
    CUG* keys = Add("MIDI In", "Keys");
    CUG* recorder = Add("Audio Out", "Recorder");
    auto* synth = AddTo<CContainer>(root(), "Container", "Synth");
    ASSERT_NE(synth, nullptr);
    Plug(synth, "Polyphony")->SetValueText("3");
    CUG* notes = AddTo(*synth, "Midi to CV", "Notes");
    auto* delay = AddTo<CFeedbackDelay>(*synth, "Feedback Delay", "Delay");
    WireInto(keys, "MIDI Out", synth, notes, "MIDI In");
    Wire(notes, "Gate", delay, "Audio In");
    WireOut(delay, "Audio Out", synth, recorder, "In");
    ASSERT_TRUE(Build()) << failure_.message;

    auto* synth_unit = dynamic_cast<ug_container*>(synth->Unit());
    ASSERT_NE(synth_unit, nullptr);
    ASSERT_EQ(synth_unit->voice_count(), 3);
    int inputs = 0;
    int outputs = 0;
    for (int v = 0; v < 3; ++v) {
        for (const auto& unit : synth_unit->voice_at(v)->units()) {
            inputs += dynamic_cast<ug_feedback_delay*>(unit.get()) != nullptr ? 1 : 0;
            outputs += dynamic_cast<ug_feedback_delay_out*>(unit.get()) != nullptr ? 1 : 0;
        }
    }
    EXPECT_EQ(inputs, 1);
    EXPECT_EQ(outputs, 1);
    EXPECT_FALSE(delay->Unit()->is_polyphonic());
    EXPECT_FALSE(delay->HiddenUnitOf()->is_polyphonic());

    auto* source = UnitOf<project_test::midi_source_unit>(keys);
    ASSERT_NE(source, nullptr);
    source->ring_.push(10, pack_midi(0x90, 60, 127));
    source->ring_.push(10, pack_midi(0x90, 64, 64));
    Run(kBlock * 3);
    const std::vector<float> samples = Recorded(recorder);
    ASSERT_EQ(samples.size(), static_cast<size_t>(kBlock * 3));
    const float both = 1.0f + 64.0f / 127.0f;
    EXPECT_EQ(samples[kBlock + 9], 0.0f);
    EXPECT_EQ(samples[kBlock + 10], both);
    EXPECT_EQ(samples.back(), both);
}

TEST_F(FeedbackDelayDocument, ADisabledDelayMakesNeitherUnit) {
    MakeLoop();
    delay_->SetDisabled(true);
    ASSERT_TRUE(Build()) << failure_.message;
    EXPECT_EQ(delay_->Unit(), nullptr);
    EXPECT_EQ(delay_->HiddenUnitOf(), nullptr);
    Run(kBlock * 2);
    EXPECT_EQ(nonzero_at(Recorded(recorder_)), std::vector<size_t>{});
}

TEST_F(FeedbackDelayDocument, ALoadedLoopIsAFeedbackDelayAgainAndStillRuns) {
    MakeLoop();
    Reload();
    auto* delay = dynamic_cast<CFeedbackDelay*>(Titled("Delay"));
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->GetRuntimeClass().name(), "CFeedbackDelay");
    EXPECT_EQ(delay->Type(), registry_.TypeAtPosition(124));
    EXPECT_EQ(Plug(delay, "Audio In")->WireCount(), 2u);
    EXPECT_EQ(Plug(delay, "Audio Out")->WireCount(), 1u);
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock * 3);
    const std::vector<float> samples = Recorded(Titled("Recorder"));
    EXPECT_EQ(nonzero_at(samples), (std::vector<size_t>{64, 128}));
}

}  // namespace
}  // namespace editor_test
