// The drum sequencer document: its defaults, the bar it builds from a pattern, its settings and
// parameters, and a module built from the registry playing its pattern at exact samples.
#include <gtest/gtest.h>

#include <algorithm>

#include "module_docs_sequencer/sequencer_rig.h"
#include "modules/control/panel/ug_step_sequencer.h"

namespace {

using sequencer_test::BuildBar;
using sequencer_test::BuiltBar;
using sequencer_test::Events;
using sequencer_test::Heard;
using sequencer_test::Msg;
using sequencer_test::SequencerProject;
using sequencer_test::Timed;

class DrumSequencer : public SequencerProject {
protected:
    static BuiltBar Bar(CDrumSeq& drums, int pattern) { return BuildBar(drums, pattern); }
};

TEST_F(DrumSequencer, ANewOneShowsPatternOneWithTheDefaultBeatInEveryPattern) {
    CDrumSeq* drums = Add<CDrumSeq>("Drum Sequencer");
    EXPECT_EQ(drums->CurrentPattern(), 1);
    EXPECT_EQ(drums->SelectedDrum(), 1);
    EXPECT_FLOAT_EQ(drums->Tempo(), 120.0f);
    EXPECT_FALSE(drums->SongMode());
    EXPECT_EQ(drums->BarEntry(0), 1);
    EXPECT_EQ(drums->BarEntry(1), -1);
    EXPECT_EQ(drums->BarEntry(99), -1);
    EXPECT_EQ(drums->PanelKind(), 1);
    EXPECT_EQ(drums->ProgramCount(), 0);
    const uint32_t expected[16] = {0x2, 0, 0x1000, 0, 0x6, 0, 0x1000, 0,
                                   0x2, 0, 0x1000, 0, 0x6, 0, 0x1000, 0};
    for (int p = 0; p < CPattSeq::kPatternCount; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(drums->StepCount(p), 16);
        for (int s = 0; s < 32; ++s)
            EXPECT_EQ(drums->Mask(p, s), s < 16 ? expected[s] : 0u) << s;
    }
    // The drum table's notes and short names.
    EXPECT_EQ(drums->DrumNote(1), 35);
    EXPECT_EQ(drums->DrumNote(12), 46);
    EXPECT_EQ(drums->DrumNote(16), 75);
    EXPECT_EQ(CDrumSeq::DrumShortName(0), "AC");
    EXPECT_EQ(CDrumSeq::DrumShortName(11), "CH");
    EXPECT_EQ(CDrumSeq::DrumShortName(17), "");
    EXPECT_EQ(CDrumSeq::DrumCount(), 17);
}

TEST_F(DrumSequencer, AnAccentedStepPlaysItsRowsLouderWithNoteOffsOneTickLater) {
    CDrumSeq* drums = Add<CDrumSeq>("Drum Sequencer");
    drums->SetMask(1, 0, 0x1 | 0x2 | 0x4);  // accent, kick, snare
    drums->SetMask(1, 2, 0);
    drums->SetMask(1, 4, 0);
    drums->SetMask(1, 6, 0);
    drums->SetMask(1, 8, 0x800 | (1u << 20));  // closed hat; bit 20 names no row
    for (int s = 10; s < 16; ++s)
        drums->SetMask(1, s, 0);
    const BuiltBar bar = Bar(*drums, 1);
    const Events expected = {
        {0, Msg(0x90, 35, 110)}, {0, Msg(0x90, 38, 110)}, {1, Msg(0x80, 35, 110)},
        {1, Msg(0x80, 38, 110)}, {48, Msg(0x90, 42, 90)}, {49, Msg(0x80, 42, 90)},
    };
    EXPECT_EQ(bar.events, expected);
    EXPECT_EQ(bar.length, 96);
    // The first delta counts from the bar start; later ones from the event before.
    EXPECT_EQ(bar.raw[4].delta, 47);
    EXPECT_EQ(bar.raw[4].spare, 0);
}

TEST_F(DrumSequencer, BarLengthsFollowTheStepCount) {
    CDrumSeq* drums = Add<CDrumSeq>("Drum Sequencer");
    drums->SetStepCount(4);
    BuiltBar four = Bar(*drums, 1);
    EXPECT_EQ(four.length, 24);
    // Kick at 0, open hat at 12; step 4 is beyond the pattern.
    const Events expected = {{0, Msg(0x90, 35, 90)},
                             {1, Msg(0x80, 35, 90)},
                             {12, Msg(0x90, 46, 90)},
                             {13, Msg(0x80, 46, 90)}};
    EXPECT_EQ(four.events, expected);

    // No pattern and patterns out of range (a stored bar entry): no events, six ticks.
    for (int pattern : {-1, 32, 99}) {
        const BuiltBar empty = Bar(*drums, pattern);
        EXPECT_EQ(empty.raw.size(), 0u) << pattern;
        EXPECT_EQ(empty.length, 6) << pattern;
    }
}

TEST_F(DrumSequencer, PatternsAndBarsAreKeptWithinRange) {
    CDrumSeq* drums = Add<CDrumSeq>("Drum Sequencer");
    drums->SetPattern(40);
    EXPECT_EQ(drums->CurrentPattern(), 31);
    drums->SetBar(150);
    EXPECT_EQ(drums->CurrentBar(), 99);
    EXPECT_EQ(drums->CurrentPattern(), -1);  // bar 99 names no pattern
    drums->SetBar(-3);
    EXPECT_EQ(drums->CurrentBar(), 0);
    EXPECT_EQ(drums->CurrentPattern(), 1);  // bar 0 names pattern 1
    drums->SetStepCount(40);
    EXPECT_EQ(drums->StepCount(1), 32);
}

TEST_F(DrumSequencer, LeavingAndRegainingAPatternChangesTheStepCountsEditability) {
    CDrumSeq* drums = Add<CDrumSeq>("Drum Sequencer");
    parameter_sequencer* steps = drums->SequencerParameter("StepCount");
    parameter_sequencer* pattern = drums->SequencerParameter("Pattern");
    ASSERT_NE(steps, nullptr);
    ASSERT_NE(pattern, nullptr);
    Heard heard_steps, heard_pattern;
    steps->AddListener(&heard_steps);
    pattern->AddListener(&heard_pattern);

    drums->SetPattern(-1);
    EXPECT_EQ(heard_steps.Count(NC_EDITABLE_CHANGED), 1);
    EXPECT_FALSE(steps->is_editable());
    drums->SetPattern(2);
    EXPECT_EQ(heard_steps.Count(NC_EDITABLE_CHANGED), 2);
    EXPECT_TRUE(steps->is_editable());
    // Pattern to pattern keeps the editability.
    drums->SetPattern(3);
    EXPECT_EQ(heard_steps.Count(NC_EDITABLE_CHANGED), 2);
    EXPECT_EQ(heard_pattern.Count(NC_VALUE_CHANGED), 3);
    steps->RemoveListener(&heard_steps);
    pattern->RemoveListener(&heard_pattern);
}

TEST_F(DrumSequencer, StepAndRowParametersEditTheSelectedDrum) {
    CDrumSeq* drums = Add<CDrumSeq>("Drum Sequencer");
    std::vector<generic_parameter*> db, bb;
    for (const auto& parameter : drums->Parameters()) {
        if (parameter->get_name() == "DB")
            db.push_back(parameter.get());
        if (parameter->get_name() == "BB")
            bb.push_back(parameter.get());
    }
    ASSERT_EQ(db.size(), 16u);
    ASSERT_EQ(bb.size(), 17u);
    // Kick (row 1) is selected: steps 0, 4, 8 and 12 show on.
    EXPECT_FLOAT_EQ(db[4]->get_normalised(), 1.0f);
    EXPECT_FLOAT_EQ(db[2]->get_normalised(), 0.0f);
    EXPECT_FLOAT_EQ(bb[1]->get_normalised(), 1.0f);

    bb[12]->set_normalised(1.0f);  // open hat
    EXPECT_EQ(drums->SelectedDrum(), 12);
    EXPECT_FLOAT_EQ(db[2]->get_normalised(), 1.0f);
    EXPECT_FLOAT_EQ(db[4]->get_normalised(), 0.0f);
    db[3]->set_normalised(0.7f);
    EXPECT_EQ(drums->Mask(1, 3), 0x1000u);
    db[2]->set_normalised(0.5f);
    EXPECT_EQ(drums->Mask(1, 2), 0u);
    EXPECT_EQ(drums->Mask(2, 2), 0x1000u);  // other patterns untouched
    EXPECT_NE(std::count(document_.events.begin(), document_.events.end(), "modified"), 0);

    // Kind 0 and 1 parameters take no text but still notify.
    Heard heard;
    db[0]->AddListener(&heard);
    db[0]->set_text("1");
    EXPECT_EQ(heard.Count(NC_VALUE_CHANGED), 1);
    EXPECT_EQ(db[0]->get_text(), "");
    db[0]->RemoveListener(&heard);
}

TEST_F(DrumSequencer, ClearingAndCopyingPatterns) {
    CDrumSeq* drums = Add<CDrumSeq>("Drum Sequencer");
    drums->SetMask(1, 5, 0x4);
    drums->SetStepCount(7);
    drums->CopyPatternRange(1, 3, 4);
    for (int p : {3, 4}) {
        EXPECT_EQ(drums->StepCount(p), 7);
        EXPECT_EQ(drums->Mask(p, 5), 0x4u);
    }
    EXPECT_EQ(drums->StepCount(5), 16);
    drums->CopyPatternRange(1, 6, 5);  // nothing when last < first
    EXPECT_EQ(drums->StepCount(5), 16);
    EXPECT_EQ(drums->StepCount(6), 16);

    drums->ClearPattern(true);
    EXPECT_EQ(drums->StepCount(1), 16);
    for (int s = 0; s < 32; ++s)
        EXPECT_EQ(drums->Mask(1, s), 0u);
    EXPECT_EQ(drums->Mask(3, 5), 0x4u);
}

TEST_F(DrumSequencer, AModuleFromTheRegistryPlaysItsPatternAtExactSamples) {
    CDrumSeq* drums = AddWiredSequencer<CDrumSeq>("Drum Sequencer");
    ASSERT_TRUE(Build(48000.0)) << failure_.message;
    auto* unit = dynamic_cast<ug_step_sequencer*>(drums->Unit());
    ASSERT_NE(unit, nullptr);
    EXPECT_FLOAT_EQ(unit->samples_per_tick(), 1000.0f);  // 120 BPM: 48000 / 48
    Run(30000);
    // Step 0 kick, step 2 open hat, step 4 kick and snare: ticks of 1000 samples.
    const std::vector<Timed> expected = {
        {0, Msg(0x90, 35, 90)},     {1000, Msg(0x80, 35, 90)},  {12000, Msg(0x90, 46, 90)},
        {13000, Msg(0x80, 46, 90)}, {24000, Msg(0x90, 35, 90)}, {24000, Msg(0x90, 38, 90)},
        {25000, Msg(0x80, 35, 90)}, {25000, Msg(0x80, 38, 90)},
    };
    EXPECT_EQ(Notes(), expected);
}

TEST_F(DrumSequencer, TempoAndEditsReachTheRunningUnit) {
    CDrumSeq* drums = AddWiredSequencer<CDrumSeq>("Drum Sequencer");
    drums->SetTempo(240.0f);
    drums->SetStepCount(4);  // a 24-tick bar
    ASSERT_TRUE(Build(48000.0)) << failure_.message;
    auto* unit = dynamic_cast<ug_step_sequencer*>(drums->Unit());
    ASSERT_NE(unit, nullptr);
    EXPECT_FLOAT_EQ(unit->samples_per_tick(), 500.0f);
    // Snare added on step 0 while the first bar plays: the next bar (tick 24) is rebuilt.
    Run(3000);
    drums->SelectDrum(2);
    drums->SetStep(0, true);
    Run(14000);
    const std::vector<Timed> expected = {
        {0, Msg(0x90, 35, 90)},     {500, Msg(0x80, 35, 90)},   {6000, Msg(0x90, 46, 90)},
        {6500, Msg(0x80, 46, 90)},  {12000, Msg(0x90, 35, 90)}, {12000, Msg(0x90, 38, 90)},
        {12500, Msg(0x80, 35, 90)}, {12500, Msg(0x80, 38, 90)},
    };
    const std::vector<Timed> notes = Notes();
    ASSERT_GE(notes.size(), expected.size());
    EXPECT_EQ(std::vector<Timed>(notes.begin(), notes.begin() + 8), expected);
    // The beat light, read back through the refresh queue: lit from tick 24 (the bar start)
    // to tick 36; the run ended at tick 34.
    refreshes_.Drain();
    EXPECT_FLOAT_EQ(drums->Beat(), 1.0f);

    // The unit keeps the tempo within 1..300 beats per minute.
    const std::pair<float, float> tempos[] = {
        {500.0f, 400.0f}, {0.0f, 120000.0f}, {60.0f, 2000.0f}};
    for (const auto& [bpm, samples] : tempos) {
        drums->SetTempo(bpm);
        EXPECT_FLOAT_EQ(unit->samples_per_tick(), samples) << bpm;
    }
}

TEST_F(DrumSequencer, SongModePlaysTheBarTableThenTheCurrentPattern) {
    CDrumSeq* drums = AddWiredSequencer<CDrumSeq>("Drum Sequencer");
    // Pattern 2: a kick; pattern 3: a snare; pattern 4 (current): a clap; 4 steps each.
    const std::pair<int, uint32_t> patterns[] = {{2, 0x2}, {3, 0x4}, {4, 0x80}};
    for (const auto& [p, mask] : patterns) {
        drums->SetPattern(p);
        drums->ClearPattern(true);
        drums->SetStepCount(4);
        drums->SetMask(p, 0, mask);
    }
    drums->SetBarEntry(1, 2);
    drums->SetBarEntry(2, 3);
    drums->SetSongMode(true);
    drums->SetBar(5);  // building the engine returns to bar 0
    ASSERT_TRUE(Build(48000.0)) << failure_.message;
    EXPECT_EQ(drums->CurrentBar(), 0);
    EXPECT_EQ(drums->CurrentPattern(), 1);
    // The current pattern after the song is the one the document shows.
    drums->SetSongMode(false);
    drums->SetPattern(4);
    drums->SetSongMode(true);
    Run(90000);
    // Bars of 24 ticks (1000 samples each), then an empty 6-tick bar, then pattern 4 again.
    const std::vector<Timed> expected = {
        {0, Msg(0x90, 35, 90)},     {1000, Msg(0x80, 35, 90)},  {24000, Msg(0x90, 38, 90)},
        {25000, Msg(0x80, 38, 90)}, {54000, Msg(0x90, 39, 90)}, {55000, Msg(0x80, 39, 90)},
        {78000, Msg(0x90, 39, 90)}, {79000, Msg(0x80, 39, 90)},
    };
    EXPECT_EQ(Notes(), expected);
    // The refresh follows the unit's bar.
    refreshes_.Drain();
    auto* unit = dynamic_cast<ug_step_sequencer*>(drums->Unit());
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(drums->CurrentBar(), std::min(unit->bar_position(), 99));
}

}  // namespace
