// Undo snapshots through the document API: undo and redo give back the earlier trees byte for
// byte, the manager keeps twenty steps, and a running engine is stopped for the change and
// heard again on the restored tree.
#include <string>

#include "editing_app.h"

namespace plugin_test {
namespace {

// Drives the command manager through the application and judges the result by comparing serialized
// snapshots of the document, so equality means equal bytes rather than the same objects. A
// checkpoint is saved after a change and holds the resulting tree; undo steps back to the
// checkpoint before it. The oldest checkpoint is therefore a floor that cannot be undone, and
// tests that must get back to a starting state call Reset first to record it.
class Undo : public EditingApp {
protected:
    CommandMgr& Manager() { return app_->UndoManager(); }
};

TEST_F(Undo, UndoAndRedoGiveBackEachRecordedTreeExactly) {
    Manager().Reset();
    const std::vector<uint8_t> empty = Snapshot();
    MakeChain();
    Manager().SaveCheckpoint("Add Modules");
    const std::vector<uint8_t> chained = Snapshot();
    ASSERT_NE(Root().ContaineriseSelection(), nullptr);
    Manager().SaveCheckpoint("Containerise");
    const std::vector<uint8_t> containerised = Snapshot();
    ASSERT_NE(chained, containerised);

    Manager().Undo();
    EXPECT_EQ(Snapshot(), chained);
    // The undo text names the checkpoint now current, the redo text the one after it.
    EXPECT_EQ(Manager().UndoText(), "Undo Add Modules");
    EXPECT_EQ(Manager().RedoText(), "Redo Containerise");
    Manager().Undo();
    EXPECT_EQ(Snapshot(), empty);
    EXPECT_FALSE(Manager().CanUndo());
    Manager().Redo();
    Manager().Redo();
    EXPECT_EQ(Snapshot(), containerised);
    EXPECT_FALSE(Manager().CanRedo());
    EXPECT_EQ(Manager().RedoText(), "Redo");
    // The restored root is the document's, and its modules answer to the document.
    EXPECT_EQ(Recorder()->GetDocument(), &Document());
}

TEST_F(Undo, TwentyOneRecordingsKeepTheNewestTwenty) {
    // "Step 0" is never recorded: the first checkpoint is saved after the title becomes "Step 1".
    CUG* module = Add(Root(), "Level Adj", "Step 0");
    std::vector<std::vector<uint8_t>> trees;
    for (int step = 1; step <= 21; ++step) {
        module = dynamic_cast<CUG*>(Root().ChildModules().front());
        module->SetTitle("Step " + std::to_string(step));
        Manager().SaveCheckpoint("Step " + std::to_string(step));
        trees.push_back(Snapshot());
    }
    EXPECT_EQ(Manager().CheckpointCount(), CommandMgr::kMaxCheckpoints);
    int undone = 0;
    while (Manager().CanUndo()) {
        Manager().Undo();
        ++undone;
    }
    // Twenty checkpoints allow nineteen undos, since the oldest has nothing before it to return
    // to.
    EXPECT_EQ(undone, 19);
    // The first recording is gone: the oldest left is the second.
    EXPECT_EQ(Snapshot(), trees[1]);
    // The text still names the current checkpoint although CanUndo is already false.
    EXPECT_EQ(Manager().UndoText(), "Undo Step 2");
}

TEST_F(Undo, ARecordingAfterUndoingDropsTheUndoneSteps) {
    for (const char* name : {"One", "Two", "Three"}) {
        Root().SetTitle(name);
        Manager().SaveCheckpoint(name);
    }
    Manager().Undo();
    Manager().Undo();
    Root().SetTitle("Four");
    Manager().SaveCheckpoint("Four");
    // Two undos from "Three" land on "One"; saving "Four" discards "Two" and "Three", leaving
    // "One" and "Four".
    EXPECT_EQ(Manager().CheckpointCount(), 2u);
    EXPECT_FALSE(Manager().CanRedo());
    EXPECT_EQ(Manager().RedoText(), "Redo");
    Manager().Undo();
    EXPECT_EQ(Root().GetTitle(), "One");
    EXPECT_EQ(Manager().RedoText(), "Redo Four");
}

TEST_F(Undo, OneCheckpointUndoesNothingButTheMenuTexts) {
    Manager().Reset();
    // The checkpoint made by Reset has no name, so the prefix keeps its trailing space; an
    // unavailable redo has none.
    EXPECT_EQ(Manager().UndoText(), "Undo ");
    EXPECT_EQ(Manager().RedoText(), "Redo");
    EXPECT_FALSE(Manager().CanUndo());
    EXPECT_FALSE(Manager().CanRedo());
    const CDocOb* root = Document().Root();
    Manager().Undo();
    // Compares addresses, because a needless restore of an equal tree would pass a byte
    // comparison.
    EXPECT_EQ(Document().Root(), root);
}

TEST_F(Undo, RunCommandWithUndoRecordsOnlyNamedSteps) {
    int runs = 0;
    Manager().RunCommandWithUndo([&] { ++runs; }, "");
    EXPECT_EQ(Manager().CheckpointCount(), 0u);
    Manager().RunCommandWithUndo([&] { ++runs; }, "Named");
    // The command ran both times: an empty name skips the checkpoint, not the command.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(Manager().CheckpointCount(), 1u);
    EXPECT_EQ(Manager().UndoText(), "Undo Named");

    Manager().SetEnabled(false);
    Manager().SaveCheckpoint("Off");
    EXPECT_EQ(Manager().CheckpointCount(), 1u);
}

TEST_F(Undo, UndoWhileTheEngineRunsRestartsItOnTheRestoredTree) {
    const Chain chain = MakeChain();
    // Called after the chain is built, so one undo reverts only the gain.
    Manager().Reset();
    Plug(chain.b, "Gain")->SetValueText("5");
    Manager().SaveCheckpoint("Gain");
    ASSERT_TRUE(app_->StartEngine(RootView()));
    ASSERT_EQ(Hear(64).size(), 64u);

    Manager().Undo();

    EXPECT_TRUE(app_->IsEngineRunning());
    const std::vector<float> heard = Hear(kRenderSamples);
    ASSERT_EQ(heard.size(), static_cast<size_t>(kRenderSamples));
    // Gain 3 again: ramp x 2 x 3.
    EXPECT_FLOAT_EQ(heard[400], project_test::ramp_unit::sample_at(400) * 6);
}

TEST_F(Undo, ADamagedSnapshotLeavesTheDocumentAsItIs) {
    MakeChain();
    const CDocOb* root = Document().Root();
    const std::vector<uint8_t> before = Snapshot();
    std::vector<uint8_t> damaged = before;
    damaged.resize(damaged.size() / 2);
    // Cleared so that the count below covers only the failed restore.
    messages_.clear();
    EXPECT_FALSE(Document().RestoreSnapshot(damaged));
    EXPECT_EQ(Document().Root(), root);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(messages_.all().size(), 1u);
}

}  // namespace
}  // namespace plugin_test
