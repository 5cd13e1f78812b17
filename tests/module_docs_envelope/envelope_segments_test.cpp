// The envelope editor's data: the default shape and its table, texts parsed into segments
// (damaged ones too), the three segment parameters, the menu's edits and the point moves with
// their limits, each edit stored as the program's text.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "envelope_rig.h"

namespace envelope_test {
namespace {

using Seg = Ctl_Env_Edit::env_seg;
using Record = env_segment_record;

class EnvelopeSegments : public EnvelopeProject {
protected:
    EnvelopeSegments() { envelope_ = Add<Ctl_Env_Edit>("Multistage Env", "Env"); }
    generic_parameter* Parameter(std::string_view name) {
        for (const auto& parameter : envelope_->Parameters()) {
            if (parameter->get_name() == name)
                return parameter.get();
        }
        ADD_FAILURE() << name;
        return nullptr;
    }
    std::string Text() { return envelope_->FormatProgramValue(-1); }
};

void ExpectRecords(const std::vector<Record>& records, const std::vector<Record>& expected) {
    ASSERT_EQ(records.size(), expected.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(records[i].level, expected[i].level);
        EXPECT_NEAR(records[i].rate, expected[i].rate, std::fabs(expected[i].rate) * 1e-4);
        EXPECT_EQ(records[i].type, expected[i].type);
    }
}

TEST_F(EnvelopeSegments, ANewEnvelopeHasTheDefaultShapeAndTable) {
    EXPECT_EQ(Text(), "(0.1,1.0)S(0.4,0.8)(1.0,0.0)");
    const std::vector<Seg> expected = {{1.0f, 0.1f}, {0.8f, 0.4f}, {0.0f, 1.0f}};
    EXPECT_EQ(envelope_->Segments(), expected);
    EXPECT_EQ(envelope_->SustainSegment(), 1);
    EXPECT_EQ(envelope_->CurrentSegment(), 0);
    ExpectRecords(envelope_->BuildSegmentTable(), {{1.0f, 10.0f, Record::kOrdinary},
                                                   {0.8f, 0.6666667f, Record::kSustain},
                                                   {0.0f, 1.3333333f, Record::kLast},
                                                   {0.0f, 10.0f, Record::kLast}});
    // Every program starts empty and takes the default when it is first shown.
    EXPECT_EQ(envelope_->FormatProgramValue(7), "");
    // No unit yet: no table handed over.
    EXPECT_EQ(envelope_->current_segment_table(), nullptr);
}

TEST_F(EnvelopeSegments, TextsParseIntoSegmentsAndTables) {
    struct Case {
        const char* text;
        std::vector<Seg> segments;
        int sustain;
        std::vector<Record> table;
    };
    const Case cases[] = {
        // Without "S" there is no sustain: every kind is 0 but the last.
        {"(0.5,0.25)(2,0)",
         {{0.25f, 0.5f}, {0.0f, 2.0f}},
         -1,
         {{0.25f, 0.5f, 0}, {0.0f, 0.1666667f, 2}, {0.0f, 10.0f, 2}}},
        // Two points at the same time: the level change over 0.0001 s.
        {"(0.2,0.5)(0.2,0.9)(1,0)",
         {{0.5f, 0.2f}, {0.9f, 0.2f}, {0.0f, 1.0f}},
         -1,
         {{0.5f, 2.5f, 0}, {0.9f, 4000.0f, 0}, {0.0f, 1.125f, 2}, {0.0f, 10.0f, 2}}},
        // A sustain on the last segment: the last kind wins.
        {"S(0.3,1)", {{1.0f, 0.3f}}, 0, {{1.0f, 3.3333333f, 2}, {0.0f, 10.0f, 2}}},
        // A number that is no number reads as 0; an unclosed item ends the text.
        {"(0.1,abc)S(0.4", {{0.0f, 0.1f}}, -1, {{0.0f, 0.0f, 2}, {0.0f, 10.0f, 2}}},
        // A ")" first ends the text at once: only the closing record.
        {")(0.1,0.5)", {}, -1, {{0.0f, 10.0f, 2}}},
        // An item without a comma before its ")" is dropped; the rest is read.
        {"(0.1)S(0.2,0.3)", {{0.3f, 0.2f}}, 0, {{0.3f, 1.5f, 2}, {0.0f, 10.0f, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        envelope_->SetProgramText(-1, c.text);
        EXPECT_EQ(envelope_->Segments(), c.segments);
        EXPECT_EQ(envelope_->SustainSegment(), c.sustain);
        ExpectRecords(envelope_->BuildSegmentTable(), c.table);
    }
}

TEST_F(EnvelopeSegments, NumbersBeyondSinglePrecisionStayFinite) {
    envelope_->SetProgramText(-1, "(1e39,-1e39)(1e-39,1e39)");
    ASSERT_EQ(envelope_->Segments().size(), 2u);
    EXPECT_EQ(envelope_->Segments()[0].time, FLT_MAX);
    EXPECT_EQ(envelope_->Segments()[0].level, -FLT_MAX);
    for (const Record& record : envelope_->BuildSegmentTable()) {
        EXPECT_TRUE(std::isfinite(record.level));
        EXPECT_TRUE(std::isfinite(record.rate));
    }
}

TEST_F(EnvelopeSegments, TheSegmentParametersShowAndEditTheCurrentSegment) {
    const std::vector<std::string> names = {"Title", "Hint", "Cur Segment", "Segment Rate",
                                            "Segment Level"};
    std::vector<std::string> found;
    for (const auto& parameter : envelope_->Parameters())
        found.push_back(parameter->get_name());
    EXPECT_EQ(found, names);

    generic_parameter* current = Parameter("Cur Segment");
    generic_parameter* rate = Parameter("Segment Rate");
    generic_parameter* level = Parameter("Segment Level");
    ASSERT_TRUE(current && rate && level);
    Heard heard;
    rate->AddListener(&heard);
    current->set_text("1");
    EXPECT_EQ(envelope_->CurrentSegment(), 1);
    EXPECT_EQ(current->get_text(), "1");
    EXPECT_EQ(rate->get_text(), "0.300000");
    EXPECT_EQ(level->get_text(), "8.000000");
    EXPECT_EQ(heard.Count(NC_VALUE_CHANGED, NC_VALUE_BY_PROGRAM_CHANGE), 1);
    // A position without a segment changes nothing.
    current->set_text("3");
    EXPECT_EQ(envelope_->CurrentSegment(), 1);

    // The time follows from the point before; the level is in volts. Both are stored at once.
    rate->set_text("0.5");
    EXPECT_EQ(Text(), "(0.100000,1.000000)S(0.600000,0.800000)(1.000000,0.000000)");
    level->set_text("-2.5");
    EXPECT_EQ(Text(), "(0.100000,1.000000)S(0.600000,-0.250000)(1.000000,0.000000)");
    EXPECT_EQ(envelope_->CurrentSegment(), 1);
    // Beyond 10 V the level stays at the display's edge.
    level->set_text("25");
    EXPECT_FLOAT_EQ(envelope_->Segments()[1].level, 1.0f);
    // The last point's level is not set, its time is.
    current->set_text("2");
    level->set_text("5");
    EXPECT_FLOAT_EQ(envelope_->Segments()[2].level, 0.0f);
    EXPECT_EQ(rate->get_text(), "0.400000");
    rate->set_text("1.4");
    EXPECT_FLOAT_EQ(envelope_->Segments()[2].time, 2.0f);
    rate->RemoveListener(&heard);
}

TEST_F(EnvelopeSegments, AnEditTellsTheParameterListenersAndRedraws) {
    Heard value;
    Heard display;
    static_cast<generic_parameter*>(envelope_)->AddListener(&value);
    static_cast<CDocOb*>(envelope_)->AddListener(&display);
    envelope_->SelectSegment(1);
    envelope_->SetSegmentLevel(3.0f);
    EXPECT_EQ(value.Count(NC_VALUE_CHANGED, NC_VALUE_BY_EDIT), 1);
    EXPECT_GE(display.Count(NC_CONTENT_CHANGED, 0), 1);
    // The same level again stores nothing and tells nobody of an edit.
    envelope_->SetSegmentLevel(3.0f);
    EXPECT_EQ(value.Count(NC_VALUE_CHANGED, NC_VALUE_BY_EDIT), 1);
    static_cast<generic_parameter*>(envelope_)->RemoveListener(&value);
    static_cast<CDocOb*>(envelope_)->RemoveListener(&display);
}

TEST_F(EnvelopeSegments, TheMenuCommandsDeleteInsertAndMarkSegments) {
    struct Case {
        int current;
        int command;
        const char* text;
        int current_after;
        int sustain_after;
    };
    const Case cases[] = {
        // Deleting the sustain segment clears the mark; no segment is current after.
        {1, Ctl_Env_Edit::kCmdDeleteSegment, "(0.100000,1.000000)(1.000000,0.000000)", -1, -1},
        // Deleting before the sustain keeps the mark on its segment.
        {0, Ctl_Env_Edit::kCmdDeleteSegment, "S(0.400000,0.800000)(1.000000,0.000000)", -1, 0},
        // The last segment is never deleted.
        {2, Ctl_Env_Edit::kCmdDeleteSegment, "(0.1,1.0)S(0.4,0.8)(1.0,0.0)", 2, 1},
        // Inserted before the current one, half way from the point before (0, 0 for the first).
        {1, Ctl_Env_Edit::kCmdInsertSegment,
         "(0.100000,1.000000)(0.250000,0.900000)S(0.400000,0.800000)(1.000000,0.000000)", 2, 2},
        {0, Ctl_Env_Edit::kCmdInsertSegment,
         "(0.050000,0.500000)(0.100000,1.000000)S(0.400000,0.800000)(1.000000,0.000000)", 1, 2},
        // The mark moves to the current segment, or goes when it is there already.
        {0, Ctl_Env_Edit::kCmdSustainSegment,
         "S(0.100000,1.000000)(0.400000,0.800000)(1.000000,0.000000)", 0, 0},
        {1, Ctl_Env_Edit::kCmdSustainSegment,
         "(0.100000,1.000000)(0.400000,0.800000)(1.000000,0.000000)", 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        envelope_->SetProgramText(-1, Ctl_Env_Edit::kDefaultText);
        envelope_->SelectSegment(c.current);
        envelope_->OnCommand(0, c.command);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(envelope_->CurrentSegment(), c.current_after);
        EXPECT_EQ(envelope_->SustainSegment(), c.sustain_after);
    }
    // Without a current segment the commands do nothing.
    envelope_->SetProgramText(-1, Ctl_Env_Edit::kDefaultText);
    envelope_->SelectSegment(1);
    envelope_->OnCommand(0, Ctl_Env_Edit::kCmdDeleteSegment);
    const std::string after = Text();
    for (int command : {Ctl_Env_Edit::kCmdInsertSegment, Ctl_Env_Edit::kCmdSustainSegment})
        envelope_->OnCommand(0, command);
    EXPECT_EQ(Text(), after);
}

TEST_F(EnvelopeSegments, APointMovesOnlyBetweenItsNeighboursAndWithinTheLevels) {
    struct Case {
        int segment;
        float delta_time;
        float delta_level;
        Seg expected;
    };
    const Case cases[] = {
        {1, 5.0f, 0.0f, {0.8f, 1.0f}},        // up to the next point's time
        {1, -5.0f, 0.0f, {0.8f, 0.1f}},       // down to the previous one's
        {0, -1.0f, 0.0f, {1.0f, 0.0f}},       // the first goes down to 0
        {1, 0.1f, 0.3f, {0.5f, 0.5f}},        // the level moves down as the display's y grows
        {1, 0.0f, -0.5f, {1.0f, 0.4f}},       // at most 1
        {1, 0.0f, 2.5f, {-1.0f, 0.4f}},       // at least -1
        {2, 2000.0f, -0.5f, {0.0f, 999.0f}},  // the last point: up to 999 s, level 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segment);
        // The text is still the default: parsing it again undoes the previous move.
        envelope_->ParseSegments();
        envelope_->SelectSegment(c.segment);
        envelope_->MoveSegment(c.delta_time, c.delta_level);
        const Seg moved = envelope_->Segments()[static_cast<size_t>(c.segment)];
        EXPECT_FLOAT_EQ(moved.time, c.expected.time);
        EXPECT_FLOAT_EQ(moved.level, c.expected.level);
        // A move changes the list only, as a drag does until it ends.
        EXPECT_EQ(Text(), Ctl_Env_Edit::kDefaultText);
    }
    envelope_->StoreSegments();
    EXPECT_EQ(Text(), "(0.100000,1.000000)S(0.400000,0.800000)(999.000000,0.000000)");
    EXPECT_EQ(envelope_->CurrentSegment(), 2);
}

}  // namespace
}  // namespace envelope_test
