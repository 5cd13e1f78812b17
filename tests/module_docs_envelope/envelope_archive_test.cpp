// The envelope editor's record: every program's shape survives a save and load (one shape for
// all programs without "Patch Select"), the loaded shape is the current program's, records of
// older file versions read exactly what they hold, and the class is registered under its name.
#include <gtest/gtest.h>

#include "envelope_rig.h"
#include "platform/archive_error.h"

namespace envelope_test {
namespace {

using Seg = Ctl_Env_Edit::env_seg;

class EnvelopeArchive : public EnvelopeProject {
protected:
    // Finds the envelope by title, so that after Reload a test works on the loaded object and not
    // on the one it edited.
    Ctl_Env_Edit* Loaded() { return dynamic_cast<Ctl_Env_Edit*>(Titled("Env")); }
};

// The default shape once its segment 1 is deleted. Six decimals mark text the editor wrote out
// from its segments; text given to SetProgramText keeps its own spelling, as "(0.2,0.5)" does
// below.
constexpr const char* kEditedDefault = "(0.100000,1.000000)(1.000000,0.000000)";

TEST_F(EnvelopeArchive, WithPatchSelectEveryProgramKeepsItsShape) {
    Add("Patch Select", "Programs");
    MakeEnvelopeProject();
    // The edit goes to program 0, the one on show, while program 5 is given its text without being
    // shown. The two ways of changing a shape are thus saved side by side.
    envelope_->SelectSegment(1);
    envelope_->OnCommand(0, Ctl_Env_Edit::kCmdDeleteSegment);
    envelope_->SetProgramText(5, "(0.2,0.5)S(0.3,0.25)(0.9,0.0)");
    Reload();
    Ctl_Env_Edit* loaded = Loaded();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->FormatProgramValue(0), kEditedDefault);
    EXPECT_EQ(loaded->FormatProgramValue(5), "(0.2,0.5)S(0.3,0.25)(0.9,0.0)");
    // A program never shown stays empty in the file too.
    EXPECT_EQ(loaded->FormatProgramValue(6), "");
    // Text and segment hold their two numbers in opposite order: "(0.100000,1.000000)" becomes
    // {1.0f, 0.1f}. The default's sustain was on segment 1, and deleting that segment leaves none,
    // hence -1.
    EXPECT_EQ(loaded->Segments(), (std::vector<Seg>{{1.0f, 0.1f}, {0.0f, 1.0f}}));
    EXPECT_EQ(loaded->SustainSegment(), -1);

    // Changing the program parses that program's text into the segments. The "S" stands before the
    // pair it marks, here the second, so the sustain segment is 1.
    root().SetCurrentProgram(5);
    EXPECT_EQ(loaded->Segments(), (std::vector<Seg>{{0.5f, 0.2f}, {0.25f, 0.3f}, {0.0f, 0.9f}}));
    EXPECT_EQ(loaded->SustainSegment(), 1);
    // A program shown for the first time takes the default shape.
    root().SetCurrentProgram(6);
    // The text that was empty a moment ago is now the default: showing a program fills it in, so
    // the order of these checks matters.
    EXPECT_EQ(loaded->FormatProgramValue(6), Ctl_Env_Edit::kDefaultText);
    EXPECT_EQ(loaded->Segments().size(), 3u);
    EXPECT_EQ(loaded->SustainSegment(), 1);
}

TEST_F(EnvelopeArchive, AProjectSavedOnAnotherProgramLoadsThatProgramsShape) {
    Add("Patch Select", "Programs");
    MakeEnvelopeProject();
    envelope_->SetProgramText(3, "(0.5,0.5)(1.5,0.0)");
    // The project is saved while program 3 is current, so the load has to parse program 3's text
    // and not simply the first one.
    root().SetCurrentProgram(3);
    Reload();
    ASSERT_NE(Loaded(), nullptr);
    ASSERT_EQ(root().CurrentProgram(), 3);
    EXPECT_EQ(Loaded()->Segments(), (std::vector<Seg>{{0.5f, 0.5f}, {0.0f, 1.5f}}));
}

TEST_F(EnvelopeArchive, WithoutPatchSelectOneShapeStandsForEveryProgram) {
    MakeEnvelopeProject();
    envelope_->SelectSegment(1);
    envelope_->OnCommand(0, Ctl_Env_Edit::kCmdDeleteSegment);
    // This text for program 5 is meant to be lost: without "Patch Select" the one shape saved is
    // the edited one, and each program checked below reads it back.
    envelope_->SetProgramText(5, "(0.2,0.5)(0.9,0.0)");
    Reload();
    Ctl_Env_Edit* loaded = Loaded();
    ASSERT_NE(loaded, nullptr);
    for (int program : {0, 5, 127})
        EXPECT_EQ(loaded->FormatProgramValue(program), kEditedDefault) << program;
}

// The record as files of older versions stored it, with the shape "(0.2,0.5)(0.6,0.0)".
class OldEnvEdit : public Ctl_Env_Edit {
public:
    using Ctl_Env_Edit::Ctl_Env_Edit;
    // From this version on, the module part is written by the present CUG::Serialize; older
    // layouts are spelled out by hand in WriteModulePart.
    static constexpr int32_t kFirstVersionWithTypeText = 79;
    int32_t version = vl::Archive::kCurrentFileVersion;

    // Writes the part that comes before the control's own fields. Version 18 has just the count,
    // title and 16-bit word; version 46 has the row and a null object before them and a rectangle
    // after; version 61 is the same without the null object.
    void WriteModulePart(vl::Archive& ar) {
        if (version >= kFirstVersionWithTypeText) {
            CUG::Serialize(ar);
            return;
        }
        if (version >= 37) {
            ar.write_i32(kEnvelopeRow);
            if (version < 59)
                ar.write_object(nullptr);
        }
        ar.write_count(0);
        ar.write_text("Old Env");
        ar.write_u16(0);
        if (version >= 37) {
            DocRect structure{0, 0, 20, 20};
            archive_rect(ar, structure);
        }
    }
    // Writes the fields in the order a file of the chosen version holds them. Nothing in the bytes
    // marks a missing field, so each condition here has to agree with the version the record is
    // later read as.
    void Serialize(vl::Archive& ar) override {
        WriteModulePart(ar);
        const std::vector<std::string> texts = {"(0.2,0.5)(0.6,0.0)"};
        DocRect rect{3, 4, 50, 60};
        // The oldest layout has neither a count nor anything after the rectangle, so it ends here.
        if (version < CControl::kFirstVersionWithCount) {
            ar.write_text_array(texts);
            archive_rect(ar, rect);
            return;
        }
        if (version > CControl::kLastVersionWithoutControlId)
            ar.write_i32(7);
        ar.write_i32(1);
        ar.write_text_array(texts);
        archive_rect(ar, rect);
        if (version > CControl::kLastVersionWithoutHint)
            ar.write_text("old hint");
        // These two words exist only in a closed range of versions, so both ends are tested. They
        // take four bytes each.
        if (version >= Ctl_SelfDrawing::kFirstVersionWithExtraWords &&
            version <= Ctl_SelfDrawing::kLastVersionWithExtraWords) {
            ar.write_i32(11);
            ar.write_i32(12);
        }
    }
};

TEST_F(EnvelopeArchive, OlderRecordsReadTheFieldsTheirVersionHoldsAndParseTheShape) {
    struct Case {
        int32_t version;
        int32_t id;
        const char* hint;
    };
    // The versions lie on both sides of the layout changes. Where a record has no control id or
    // hint, the expected values are -1 and an empty text; version 61 has the hint but not yet the
    // id, and 84 has both.
    const Case cases[] = {{18, -1, ""},
                          {19, -1, ""},
                          {46, -1, ""},
                          {50, -1, ""},
                          {52, -1, ""},
                          {53, -1, ""},
                          {61, -1, "old hint"},
                          {84, 7, "old hint"},
                          {vl::Archive::kCurrentFileVersion, 7, "old hint"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        OldEnvEdit writer(registry_.TypeAtPosition(kEnvelopeRow));
        writer.version = c.version;
        // A value no correct read would leave, so the zero below shows that the record was used up
        // exactly.
        size_t left = 99;
        const std::unique_ptr<Ctl_Env_Edit> read =
            ReadRecord<Ctl_Env_Edit>(RecordOf(writer), c.version, &left);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(read->control_id(), c.id);
        EXPECT_EQ(read->description(), c.hint);
        EXPECT_EQ(read->GetRect(CControl::kPanelView), (DocRect{3, 4, 50, 60}));
        EXPECT_EQ(read->FormatProgramValue(0), "(0.2,0.5)(0.6,0.0)");
        EXPECT_EQ(read->Segments(), (std::vector<Seg>{{0.5f, 0.2f}, {0.0f, 0.6f}}));
        // The text holds no "S", so there is no sustain segment.
        EXPECT_EQ(read->SustainSegment(), -1);
    }
    // A record of version 50 read as 53 leaves its two extra words unread.
    OldEnvEdit writer(registry_.TypeAtPosition(kEnvelopeRow));
    // Versions 50 and 53 differ only in the two extra words, so everything before them is read
    // correctly and 2 x 4 = 8 bytes remain. This shows that the reader goes by the file version
    // and not by what is left in the archive.
    writer.version = 50;
    size_t left = 0;
    ASSERT_NE(ReadRecord<Ctl_Env_Edit>(RecordOf(writer), 53, &left), nullptr);
    EXPECT_EQ(left, 8u);
}

TEST_F(EnvelopeArchive, ARecordWrittenNowReadsBackWhole) {
    // Unwired: the record alone refers to no wires.
    envelope_ = Add<Ctl_Env_Edit>("Multistage Env", "Env");
    // Inserting at segment 0 moves the later segments up by one, so the default's sustain goes
    // from 1 to 2. The record must bring back that moved index, not the default's.
    envelope_->SelectSegment(0);
    envelope_->OnCommand(0, Ctl_Env_Edit::kCmdInsertSegment);
    envelope_->SetHint("Filter shape");
    size_t left = 99;
    const auto read =
        ReadRecord<Ctl_Env_Edit>(RecordOf(*envelope_), vl::Archive::kCurrentFileVersion, &left);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(read->FormatProgramValue(0), envelope_->FormatProgramValue(0));
    EXPECT_EQ(read->Segments(), envelope_->Segments());
    EXPECT_EQ(read->SustainSegment(), 2);
    EXPECT_EQ(read->description(), "Filter shape");
    EXPECT_EQ(read->GetTitle(), "Env");
}

TEST_F(EnvelopeArchive, TheClassIsRegisteredUnderItsNameAndBase) {
    // The base is checked as well as the name, because the envelope's record begins with the
    // fields of Ctl_SelfDrawing.
    const vl::ArchiveClass* found = envelope_classes().find("Ctl_Env_Edit");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->schema(), 1u);
    ASSERT_NE(found->base(), nullptr);
    EXPECT_EQ(found->base()->name(), "Ctl_SelfDrawing");
    const auto rows = envelope_document_classes();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].row, kEnvelopeRow);
    // The created object lives only until the end of this statement, so its pointer is compared
    // with null and not kept.
    EXPECT_NE(dynamic_cast<Ctl_Env_Edit*>(rows[0].create(registry_.TypeAtPosition(96)).get()),
              nullptr);
}

}  // namespace
}  // namespace envelope_test
