// Playing patterns allocates nothing on the audio thread: both sequencer modules, built from the
// registry, rebuild their bars after every edit and walk a song, watched by an operator new that
// counts only while the engine processes.
#include <gtest/gtest.h>

#include "module_docs_sequencer/sequencer_rig.h"
#include "support/counting_new.h"

namespace {

using sequencer_test::SequencerProject;

using SequencerAllocation = SequencerProject;

TEST_F(SequencerAllocation, RebuildingBarsWhilePlayingAllocatesNothing) {
    CDrumSeq* drums = AddWiredSequencer<CDrumSeq>("Drum Sequencer");
    auto* seq = Add<CStepSeq2>("Step Sequencer");
    CUG* seq_sink = Add<CUG>("MIDI Out");
    ASSERT_NE(seq->FindPlug("MIDI Out")->Connect(seq_sink->FindPlug("MIDI In")), nullptr);
    seq->SetBarEntry(1, 2);
    seq->SetBarEntry(2, 1);
    seq->SetSongMode(true);
    drums->SetTempo(300.0f);  // short bars: many rebuilds
    seq->SetTempo(300.0f);
    ASSERT_TRUE(Build(48000.0)) << failure_.message;
    Run(4096);  // warm up

    long allocations = 0;
    for (int block = 0; block < 1500; ++block) {
        // GUI-side edits between blocks mark the playing pattern changed.
        drums->SetStep(block % 16, block % 3 != 0);
        seq->SetStep(1, block % 16, SeqStep{40 + block % 20, 100, 1, block % 5, block % 2 == 0});
        seq->SendPatternToUnit(1);
        counting_new::this_thread counting;
        master_->Process(kBlock);
        allocations += counting.count();
    }
    EXPECT_EQ(allocations, 0);
    // It played: the drum probe heard notes.
    EXPECT_GT(Notes().size(), 30u);
}

}  // namespace
