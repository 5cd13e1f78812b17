// "GenProg" built from the registry with a "GenProg Trigger" and two instruments in a running
// engine: the measure -> search -> notify -> measure cycle, the fitness telling the matching
// candidate from the others, a missing Clone wire, Compare mode, the stop flag, and the
// module's record surviving a save and load.
#include <gtest/gtest.h>

#include "evolver_rig.h"

namespace evolver_test {
namespace {

class EvolverEngine : public EvolverProject {};

TEST_F(EvolverEngine, MeasureSearchNotifyMeasureCycleRuns) {
    MakeProject();
    ASSERT_TRUE(Build()) << failure_.message;
    ASSERT_NE(Unit(), nullptr);
    ASSERT_EQ(genprog_->CloneModule(), clone_);
    ASSERT_EQ(genprog_->ValueArrays().size(), 1u);
    const gp_array& pitches = *genprog_->ValueArrays()[0];
    EXPECT_EQ(pitch_->value_.load(), pitches.enum_value(0));

    // The reference's measurement: its refresh does not step.
    RunUntilMeasurements(1);
    ASSERT_EQ(Unit()->measurements(), 1);
    refreshes_.Drain();
    EXPECT_EQ(genprog_->Tests(), 0);

    // The Clone's first measurement (member 0): one step scores it, loads the next member and
    // sends code 3.
    RunUntilMeasurements(2);
    ASSERT_EQ(Unit()->measurements(), 2);
    refreshes_.Drain();
    refreshes_.Drain();
    EXPECT_EQ(genprog_->Tests(), 1);
    const float first_score = genprog_->Scores()[0];
    EXPECT_NE(first_score, Ctl_GenProg::kUnscored);
    EXPECT_FLOAT_EQ(first_score, genprog_->Score());  // arrays untouched while the unit waits
    const int next = genprog_->CurrentMember();
    EXPECT_EQ(next, genprog_->LastChoice().remeasure_best ? genprog_->LastChoice().best
                                                          : genprog_->LastChoice().worst);
    EXPECT_EQ(pitch_->value_.load(), pitches.enum_value(next));
    // Code 3 reaches the unit at the next block: no longer done, waiting for silence.
    master_->Process(kBlock);
    EXPECT_FALSE(Unit()->done());

    // The next measurement is of the loaded candidate; its refresh steps once more.
    RunUntilMeasurements(3);
    ASSERT_EQ(Unit()->measurements(), 3);
    refreshes_.Drain();
    EXPECT_EQ(genprog_->Tests(), 2);
    EXPECT_FLOAT_EQ(genprog_->Scores()[static_cast<size_t>(next)], genprog_->Score());
    EXPECT_TRUE(messages_.all().empty());
}

TEST_F(EvolverEngine, TheMatchingPitchScoresAPerfectMatchAndOthersWorse) {
    MakeProject();
    ASSERT_TRUE(Build()) << failure_.message;
    RunUntilMeasurements(1);
    // Each Clone measurement: the pitch that was measured and the score it got.
    std::vector<std::pair<int, float>> measured;
    for (int n = 2; n < 12; ++n) {
        const int member = genprog_->CurrentMember();
        const int pitch = pitch_->value_.load();
        RunUntilMeasurements(n);
        refreshes_.Drain();
        ASSERT_EQ(genprog_->Tests(), n - 1);
        measured.emplace_back(pitch, genprog_->Scores()[static_cast<size_t>(member)]);
    }
    // Force one exact match in as well.
    const int member = genprog_->CurrentMember();
    const_cast<gp_array&>(*genprog_->ValueArrays()[0]).set_value(member, 3);
    genprog_->LoadMember(member);
    RunUntilMeasurements(12);
    refreshes_.Drain();
    measured.emplace_back(3, genprog_->Scores()[static_cast<size_t>(member)]);
    int matches = 0;
    for (const auto& [pitch, score] : measured) {
        if (pitch == 3) {
            ++matches;
            EXPECT_NEAR(score, 0.0f, 1e-6) << "pitch " << pitch;
        } else {
            EXPECT_LT(score, -0.001f) << "pitch " << pitch;
        }
    }
    EXPECT_GE(matches, 1);
}

TEST_F(EvolverEngine, WithoutACloneWireTheModuleGetsNoUnit) {
    MakeProject(false);
    Build();
    EXPECT_EQ(genprog_->Unit(), nullptr);
    EXPECT_EQ(genprog_->CloneModule(), nullptr);
    EXPECT_TRUE(genprog_->Scores().empty());
    const auto messages = messages_.all();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "GenProg needs a synth connected to 'Clone' input");
}

TEST_F(EvolverEngine, CompareModeHasNoPopulationAndNeverSteps) {
    MakeProject();
    genprog_->FindPlug("Mode")->SetValueText("1");
    ASSERT_TRUE(Build()) << failure_.message;
    EXPECT_TRUE(genprog_->Scores().empty());
    EXPECT_TRUE(genprog_->ValueArrays().empty());
    const int sets = pitch_->sets_;
    RunUntilMeasurements(2, 200000);
    refreshes_.Drain();
    EXPECT_EQ(Unit()->measurements(), 2);
    EXPECT_EQ(genprog_->Tests(), 0);
    EXPECT_EQ(pitch_->sets_, sets);
}

TEST_F(EvolverEngine, AStoppedSearchHoldsUntilTheNextBuild) {
    MakeProject();
    ASSERT_TRUE(Build()) << failure_.message;
    genprog_->OnLButtonDown(100, 95);
    ASSERT_TRUE(genprog_->Stopped());
    RunUntilMeasurements(2);
    refreshes_.Drain();
    EXPECT_EQ(genprog_->Tests(), 0);
    // The unit keeps waiting for a candidate.
    for (int i = 0; i < 400; ++i)
        master_->Process(kBlock);
    refreshes_.Drain();
    EXPECT_EQ(Unit()->measurements(), 2);
    EXPECT_TRUE(Unit()->done());
    ASSERT_TRUE(Build()) << failure_.message;
    EXPECT_FALSE(genprog_->Stopped());
    RunUntilMeasurements(2);
    refreshes_.Drain();
    EXPECT_EQ(genprog_->Tests(), 1);
}

TEST_F(EvolverEngine, TheRecordIsThatOfTheSelfDrawingBaseAndSurvivesSaveAndLoad) {
    MakeProject();
    genprog_->FindPlug("Mode")->SetValueText("1");
    const std::vector<uint8_t> record = RecordOf(*genprog_);

    vl::Archive writer = vl::Archive::writing();
    writer.set_context(&registry_);
    writer.write_version_header();
    writer.write_object(root_.get());
    const std::vector<uint8_t> bytes = writer.take_bytes();

    vl::Archive reader = vl::Archive::reading(bytes, evolver_classes());
    reader.set_context(&registry_);
    reader.read_version_header();
    std::unique_ptr<CContainer> loaded = reader.read_owned<CContainer>();
    reader.require_all_owned();
    ASSERT_NE(loaded, nullptr);
    loaded->SetDocument(&document_);
    loaded->AfterLoad();
    Ctl_GenProg* again = nullptr;
    for (CUG* module : loaded->ChildModules()) {
        if (module->GetTitle() == "Evolver")
            again = dynamic_cast<Ctl_GenProg*>(module);
    }
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetRuntimeClass().name(), "Ctl_GenProg");
    EXPECT_EQ(again->PlugText("Mode"), "1");
    ASSERT_NE(again->FindPlug("Clone"), nullptr);
    EXPECT_TRUE(again->FindPlug("Clone")->HasWires());
    EXPECT_EQ(RecordOf(*again), record);
    // Nothing of the search is stored: the loaded object starts as a new one.
    EXPECT_TRUE(again->Scores().empty());
    EXPECT_EQ(again->DisplayMode(), Ctl_GenProg::kShowCurrentTest);
    // The class is registered under its own name with the self-drawing base.
    const vl::ArchiveClass& cls = Ctl_GenProg::archive_class();
    EXPECT_EQ(cls.name(), "Ctl_GenProg");
    ASSERT_NE(cls.base(), nullptr);
    EXPECT_EQ(cls.base()->name(), "Ctl_SelfDrawing");
    loaded.reset();
}

}  // namespace
}  // namespace evolver_test
