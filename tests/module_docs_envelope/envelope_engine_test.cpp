// "Multistage Env" built from the registry into a running engine with its editor document: the
// default shape at exact samples, an edit while the sustain holds, a program change switching
// the shape (and not when program changes are ignored, nor to a table of the same shape), the
// menu's delete reaching the unit, and the tables' reference counts.
#include <gtest/gtest.h>

#include "envelope_rig.h"

namespace envelope_test {
namespace {

class EnvelopeEngine : public EnvelopeProject {
protected:
    const env_segment_record& Record(int i) {
        return envelope_->current_segment_table()->records[i];
    }
    // Holding at the default sustain (8 V) from a gate rise at `rise`; answers when it holds.
    sample_time HoldDefault(sample_time rise) {
        Gate()->rise_ = rise;
        const int attack = ramp_samples(0.0f, 1.0f, Record(0).rate);
        const int decay = ramp_samples(1.0f, 0.8f, Record(1).rate);
        const sample_time hold = rise + attack + decay;
        RunTo(hold + 256);
        EXPECT_FLOAT_EQ(OutAt(hold - 1), 0.8f);
        EXPECT_FLOAT_EQ(OutAt(master_->Clock() - 1), 0.8f);
        return hold;
    }
};

TEST_F(EnvelopeEngine, TheDefaultShapePlaysItsLevelsAtExactSamples) {
    MakeEnvelopeProject();
    ASSERT_TRUE(Build()) << failure_.message;
    ASSERT_NE(envelope_->current_segment_table(), nullptr);
    const sample_time rise = 100;
    const sample_time fall = 20000;
    Gate()->rise_ = rise;
    Gate()->fall_ = fall;
    const int attack = ramp_samples(0.0f, 1.0f, Record(0).rate);
    const int decay = ramp_samples(1.0f, 0.8f, Record(1).rate);
    const int release = ramp_samples(0.8f, 0.0f, Record(2).rate);
    // 0.1 s to full level, 0.3 s down to the sustain, 0.6 s from the sustain to 0.
    EXPECT_NEAR(attack, 4410, 1);
    EXPECT_NEAR(decay, 13230, 1);
    EXPECT_NEAR(release, 26460, 1);
    RunTo(fall + release + 500);

    EXPECT_EQ(OutAt(rise - 1), 0.0f);
    EXPECT_NEAR(OutAt(rise), 10.0f / 44100.0f, 1e-7);
    EXPECT_NEAR(OutAt(rise + attack / 2), 0.5f, 1e-3);
    EXPECT_FLOAT_EQ(OutAt(rise + attack - 1), 1.0f);
    EXPECT_LT(OutAt(rise + attack), 1.0f);
    EXPECT_FLOAT_EQ(OutAt(rise + attack + decay - 1), 0.8f);
    EXPECT_FLOAT_EQ(OutAt(fall - 1), 0.8f);
    EXPECT_LT(OutAt(fall), 0.8f);
    EXPECT_NEAR(OutAt(fall + release / 2), 0.4f, 1e-3);
    EXPECT_FLOAT_EQ(OutAt(fall + release - 1), 0.0f);
    EXPECT_EQ(OutAt(master_->Clock() - 1), 0.0f);
}

TEST_F(EnvelopeEngine, AnEditWhileHoldingRampsToTheNewSustainLevel) {
    MakeEnvelopeProject();
    ASSERT_TRUE(Build()) << failure_.message;
    HoldDefault(100);
    // The sustain point down to 5 V through its parameter, as the edit box does.
    envelope_->SelectSegment(1);
    for (const auto& parameter : envelope_->Parameters()) {
        if (parameter->get_name() == "Segment Level")
            parameter->set_text("5");
    }
    EXPECT_EQ(envelope_->FormatProgramValue(-1),
              "(0.100000,1.000000)S(0.400000,0.500000)(1.000000,0.000000)");
    // The new table: the sustain now falls 0.5 over 0.3 s.
    EXPECT_FLOAT_EQ(Record(1).level, 0.5f);
    EXPECT_NEAR(Record(1).rate, 0.5f / 0.3f, 1e-4);
    const sample_time edit = master_->Clock();
    const int ramp = ramp_samples(0.8f, 0.5f, Record(1).rate);
    RunTo(edit + ramp + 256);
    EXPECT_FLOAT_EQ(OutAt(edit - 1), 0.8f);
    EXPECT_LT(OutAt(edit), 0.8f);
    EXPECT_GT(OutAt(edit + ramp - 2), 0.5f);
    EXPECT_FLOAT_EQ(OutAt(edit + ramp - 1), 0.5f);
    EXPECT_FLOAT_EQ(OutAt(master_->Clock() - 1), 0.5f);
    // The unit plays the newest table.
    EXPECT_EQ(UnitOf<ug_envelope_ms>(envelope_)->attached_table(),
              envelope_->current_segment_table());
}

TEST_F(EnvelopeEngine, AProgramChangeBeforeTheGateSwitchesTheShape) {
    MakeEnvelopeProject();
    envelope_->SetProgramText(1, "(0.05,0.5)(0.2,0.0)");
    ASSERT_TRUE(Build()) << failure_.message;
    Run(256);
    root().SetCurrentProgram(1);
    EXPECT_EQ(envelope_->Segments().size(), 2u);
    const sample_time rise = 1000;
    Gate()->rise_ = rise;
    // No sustain: it runs through to the end while the gate is still high.
    const int attack = ramp_samples(0.0f, 0.5f, Record(0).rate);
    const int fall = ramp_samples(0.5f, 0.0f, Record(1).rate);
    EXPECT_EQ(Record(1).type, env_segment_record::kLast);
    RunTo(rise + attack + fall + 500);
    EXPECT_EQ(OutAt(rise - 1), 0.0f);
    EXPECT_FLOAT_EQ(OutAt(rise + attack - 1), 0.5f);
    EXPECT_FLOAT_EQ(OutAt(rise + attack + fall - 1), 0.0f);
    EXPECT_EQ(OutAt(master_->Clock() - 1), 0.0f);
}

TEST_F(EnvelopeEngine, AProgramChangeWhileHoldingMovesToTheNewShape) {
    struct Case {
        const char* ignore;
        bool switches;
    };
    for (const Case& c : {Case{"0", true}, Case{"1", false}}) {
        SCOPED_TRACE(c.ignore);
        engine_.reset();
        root_ = NewRoot();
        MakeEnvelopeProject();
        envelope_->SetProgramText(1, "(0.05,0.5)(0.2,0.0)");
        Plug(envelope_, "Ignore Program Change")->SetValueText(c.ignore);
        ASSERT_TRUE(Build()) << failure_.message;
        HoldDefault(100);
        root().SetCurrentProgram(1);
        const sample_time change = master_->Clock();
        RunTo(change + 30000);
        if (c.switches) {
            // The played segment is the new end: down from 8 V at its rate.
            const int ramp = ramp_samples(0.8f, 0.0f, Record(1).rate);
            EXPECT_FLOAT_EQ(OutAt(change - 1), 0.8f);
            EXPECT_LT(OutAt(change), 0.8f);
            EXPECT_FLOAT_EQ(OutAt(change + ramp - 1), 0.0f);
        } else {
            EXPECT_FLOAT_EQ(OutAt(master_->Clock() - 1), 0.8f);
            EXPECT_EQ(envelope_->Segments().size(), 3u);
        }
    }
}

TEST_F(EnvelopeEngine, ProgramsOfTheSameShapeShareOneTable) {
    MakeEnvelopeProject();
    envelope_->SetProgramText(1, "(0.05,0.5)(0.2,0.0)");
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock);
    ug_env_seg_pointer* table = envelope_->current_segment_table();
    // Program 2 has no shape yet: it takes the default, which program 0 plays already.
    root().SetCurrentProgram(2);
    EXPECT_EQ(envelope_->FormatProgramValue(2), Ctl_Env_Edit::kDefaultText);
    EXPECT_EQ(envelope_->current_segment_table(), table);
    root().SetCurrentProgram(1);
    EXPECT_NE(envelope_->current_segment_table(), table);
    EXPECT_EQ(envelope_->current_segment_table()->record_count, 3);
}

TEST_F(EnvelopeEngine, DeletingTheHeldSustainSegmentReleasesTowardsTheNewEnd) {
    MakeEnvelopeProject();
    ASSERT_TRUE(Build()) << failure_.message;
    HoldDefault(100);
    envelope_->SelectSegment(1);
    envelope_->OnCommand(0, Ctl_Env_Edit::kCmdDeleteSegment);
    // Left: (0.1 s, 1.0) and the end (1.0 s, 0); the played segment is now the end.
    EXPECT_EQ(Record(1).type, env_segment_record::kLast);
    EXPECT_NEAR(Record(1).rate, 1.0f / 0.9f, 1e-4);
    const sample_time edit = master_->Clock();
    const int ramp = ramp_samples(0.8f, 0.0f, Record(1).rate);
    RunTo(edit + ramp + 256);
    EXPECT_FLOAT_EQ(OutAt(edit - 1), 0.8f);
    EXPECT_FLOAT_EQ(OutAt(edit + ramp - 1), 0.0f);
    EXPECT_EQ(OutAt(master_->Clock() - 1), 0.0f);
}

TEST_F(EnvelopeEngine, ReplacedTablesAreFreedOnceNoUnitHoldsThem) {
    MakeEnvelopeProject();
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock);
    ug_env_seg_pointer* first = envelope_->current_segment_table();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->reference_count.load(), 1);
    EXPECT_EQ(envelope_->KeptTables(), 1u);
    envelope_->SelectSegment(1);
    for (float volts : {7.0f, 6.0f, 5.0f, 4.0f}) {
        envelope_->SetSegmentLevel(volts);
        Run(kBlock);
    }
    // The unit holds the newest; the one before it stays too.
    EXPECT_EQ(envelope_->KeptTables(), 2u);
    ug_env_seg_pointer* newest = envelope_->current_segment_table();
    EXPECT_EQ(newest->reference_count.load(), 1);
    EXPECT_FLOAT_EQ(newest->records[1].level, 0.4f);
    EXPECT_EQ(newest->record_count, 4);
    // The engine gone, nothing holds the tables.
    engine_.reset();
    EXPECT_EQ(newest->reference_count.load(), 0);
}

}  // namespace
}  // namespace envelope_test
