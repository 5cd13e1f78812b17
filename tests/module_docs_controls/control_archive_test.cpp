// Panel-control records: values of every data type survive a save and load, a container
// without "Patch Select" stores one value for all programs, and records of older file versions
// (no control id, no hint, the self-drawing controls' two extra words, the old LED record) read
// exactly as much as they hold.
#include <gtest/gtest.h>

#include "controls_rig.h"
#include "module_docs/controls/cled.h"
#include "module_docs/controls/ctl_combo.h"
#include "module_docs/controls/ctl_self_drawing.h"
#include "module_docs/controls/ctl_slider.h"
#include "module_docs/controls/ctl_text.h"
#include "platform/archive_error.h"

namespace controls_test {
namespace {

// Panel controls are saved and read back in two ways. Some tests build a project, call Reload()
// and look the modules up again by title before checking them. The others use writer classes
// derived from the real controls: their Serialize lays out an old record by hand, RecordOf turns
// it into bytes, and ReadRecord reads those bytes as a file of a given version and reports how
// many were left over. The layout written and the version passed to ReadRecord have to agree,
// except where a test varies the version over fixed bytes on purpose.
class ControlArchive : public ControlsProject {};

TEST_F(ControlArchive, AContainerWithoutPatchSelectStoresOneValueForAllPrograms) {
    auto* slider = Add<Ctl_Slider>("Slider", "Cutoff");
    slider->SetProgramFloat(0, 3.0);
    // This value is lost in the save: after the reload program 5 reads 3.0, the value program 0
    // was given.
    slider->SetProgramFloat(5, 9.0);
    Reload();
    auto* loaded = dynamic_cast<Ctl_Slider*>(Titled("Cutoff"));
    ASSERT_NE(loaded, nullptr);
    for (int p : {0, 5, 127})
        EXPECT_DOUBLE_EQ(loaded->GetProgramFloat(p), 3.0) << p;
}

TEST_F(ControlArchive, WithPatchSelectEveryProgramKeepsItsValueOfEveryDataType) {
    Add("Patch Select", "Programs");
    auto* slider = Add<Ctl_Slider>("Slider", "Cutoff");
    auto* list = Add<Ctl_Combo>("List Entry", "Wave");
    auto* text = Add<Ctl_Text>("Text Entry", "Name");
    for (int p = 0; p < 128; ++p) {
        slider->SetProgramFloat(p, 0.1 * p);
        list->SetProgramInt(p, p % 3);
        text->SetProgramText(p, "name " + vl::format_int(p));
    }
    slider->SetHint("The cutoff");
    slider->SetRect(CControl::kPanelView, DocRect{1, 2, 30, 40});
    // Kept in a local because the slider itself is not used again after the reload.
    const int id = slider->control_id();
    Reload();
    auto* s = dynamic_cast<Ctl_Slider*>(Titled("Cutoff"));
    auto* l = dynamic_cast<Ctl_Combo*>(Titled("Wave"));
    auto* t = dynamic_cast<Ctl_Text*>(Titled("Name"));
    ASSERT_TRUE(s && l && t);
    // A few programs stand for all 128, both ends included. Program 64 must come back with 6.4,
    // choice 1 (64 % 3) and "name 64".
    for (int p : {0, 1, 64, 127}) {
        SCOPED_TRACE(p);
        EXPECT_DOUBLE_EQ(s->GetProgramFloat(p), 0.1 * p);
        EXPECT_EQ(l->GetProgramInt(p), p % 3);
        EXPECT_EQ(t->FormatProgramValue(p), "name " + vl::format_int(p));
    }
    EXPECT_EQ(s->description(), "The cutoff");
    EXPECT_EQ(s->GetRect(CControl::kPanelView), (DocRect{1, 2, 30, 40}));
    EXPECT_EQ(s->control_id(), id);
}

TEST_F(ControlArchive, AControlThatIgnoresProgramChangesWritesOneValue) {
    Add("Patch Select", "Programs");
    auto* slider = Add<Ctl_Slider>("Slider", "Cutoff");
    slider->SetProgramFloat(0, 4.0);
    slider->SetProgramFloat(9, 8.0);
    Plug(slider, "Ignore Program Change")->SetValueText("1");
    Reload();
    auto* loaded = dynamic_cast<Ctl_Slider*>(Titled("Cutoff"));
    ASSERT_NE(loaded, nullptr);
    // With the flag cleared again, program 9 still reads 4.0, program 0's value, so the 8.0 never
    // reached the file.
    Plug(loaded, "Ignore Program Change")->SetValueText("0");
    EXPECT_DOUBLE_EQ(loaded->GetProgramFloat(9), 4.0);
}

// Writes a slider's record as a file of an older version laid it out. Before version 79 the
// module part is written by hand (a registry index, no plugs).
class OldSlider : public Ctl_Slider {
public:
    using Ctl_Slider::Ctl_Slider;
    static constexpr int32_t kFirstVersionWithTypeText = 79;
    // Selects the layout to write. It must equal the version later given to ReadRecord, or the
    // reader looks for other fields than those written.
    int32_t version = vl::Archive::kCurrentFileVersion;
    // The count as it appears in the record. It may be false on purpose, since Serialize does not
    // write that many values in every case.
    int32_t stored_count = 1;

    // Three layouts: from 79 on CUG writes the part itself; from 37 to 78 an index comes first and
    // a rectangle last; below 37 neither is there. Version 50 gives index, null reference, plug
    // count, title, word and rectangle; version 60 gives the same without the reference; version
    // 18 gives only plug count, title and word.
    void WriteModulePart(vl::Archive& ar) {
        if (version >= kFirstVersionWithTypeText) {
            CUG::Serialize(ar);
            return;
        }
        if (version >= 37) {
            ar.write_i32(5);  // the registry index of "Slider"
            if (version < 59)
                ar.write_object(nullptr);  // the container reference of those files
        }
        ar.write_count(0);  // no plugs
        ar.write_text("Old");
        ar.write_u16(0);
        if (version >= 37) {
            DocRect structure{0, 0, 20, 20};
            archive_rect(ar, structure);
        }
    }
    void Serialize(vl::Archive& ar) override {
        WriteModulePart(ar);
        DocRect rect{3, 4, 50, 60};
        // The oldest layout keeps its values as texts and ends with the rectangle, so it has no
        // count, id or hint. Its first text, "1.0", is what program 0 must read.
        if (version < CControl::kFirstVersionWithCount) {
            const std::vector<std::string> texts = {"1.0", "2.0"};
            ar.write_text_array(texts);
            archive_rect(ar, rect);
            return;
        }
        if (version > CControl::kLastVersionWithoutControlId)
            ar.write_i32(7);
        ar.write_i32(stored_count);
        // The cap lets a test claim a huge count without writing that many doubles. A negative
        // count writes none, and the rectangle follows at once.
        for (int i = 0; i < std::min(stored_count, 130); ++i)
            ar.write_double(1.0 + i);
        archive_rect(ar, rect);
        if (version > CControl::kLastVersionWithoutHint)
            ar.write_text("old hint");
    }
};

TEST_F(ControlArchive, OlderRecordsReadTheFieldsTheirVersionHolds) {
    struct Case {
        int32_t version;
        int32_t id;
        const char* hint;
    };
    // Neighbouring versions mark where a field begins: the hint is expected at 61 but not at 60,
    // the control id at 84 but not at 83. An id of -1 is what a control shows when its record held
    // none.
    const Case cases[] = {{18, -1, ""},         {19, -1, ""},
                          {50, -1, ""},         {60, -1, ""},
                          {61, -1, "old hint"}, {83, -1, "old hint"},
                          {84, 7, "old hint"},  {vl::Archive::kCurrentFileVersion, 7, "old hint"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        OldSlider writer(registry_.TypeAtPosition(5));
        writer.version = c.version;
        // Starts at a value no case expects, so the 0 checked below must have been set by
        // ReadRecord.
        size_t left = 99;
        const std::unique_ptr<Ctl_Slider> read =
            ReadRecord<Ctl_Slider>(RecordOf(writer), c.version, &left);
        ASSERT_NE(read, nullptr);
        // Nothing left over means the reader took each field that was written; a field it failed
        // to expect would leave its bytes here.
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(read->control_id(), c.id);
        EXPECT_EQ(read->description(), c.hint);
        EXPECT_EQ(read->GetRect(CControl::kPanelView), (DocRect{3, 4, 50, 60}));
        // One stored value stands for every program (the oldest files: the first text).
        EXPECT_DOUBLE_EQ(read->GetProgramFloat(0), 1.0);
        // The oldest layout holds two texts rather than one shared value, so program 127 is
        // checked for counted records only.
        if (c.version >= CControl::kFirstVersionWithCount) {
            EXPECT_DOUBLE_EQ(read->GetProgramFloat(127), 1.0);
        }
    }
}

TEST_F(ControlArchive, SurplusValuesAreSkippedAndANegativeCountIsRefused) {
    OldSlider writer(registry_.TypeAtPosition(5));
    // Two values more than there are programs: 1.0 to 130.0 are written and program 127 keeps
    // 128.0. The last two must still be read past, or the rectangle and the hint would be read
    // from the wrong place.
    writer.stored_count = 130;
    size_t left = 99;
    const auto read = ReadRecord<Ctl_Slider>(RecordOf(writer), writer.version, &left);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_DOUBLE_EQ(read->GetProgramFloat(127), 128.0);
    EXPECT_EQ(read->description(), "old hint");

    writer.stored_count = -1;
    EXPECT_THROW(ReadRecord<Ctl_Slider>(RecordOf(writer), writer.version), vl::ArchiveError);
    // The writer stops at 130 doubles, so the reader has to refuse the count instead of trusting
    // it.
    writer.stored_count = 1 << 30;  // far more than the bytes that follow
    EXPECT_THROW(ReadRecord<Ctl_Slider>(RecordOf(writer), writer.version), vl::ArchiveError);
}

// A self-drawing control as files of versions 46 to 52 stored it: two more words.
class OldSelfDrawing : public Ctl_SelfDrawing {
public:
    using Ctl_SelfDrawing::Ctl_SelfDrawing;
    // The layout of those versions: a registry index and a container reference in the module
    // part, no control id, no hint.
    void Serialize(vl::Archive& ar) override {
        // No version is consulted here: the same bytes are read under several versions, and only
        // the reader's behaviour changes.
        ar.write_i32(5);
        ar.write_object(nullptr);
        ar.write_count(0);
        ar.write_text("Scope");
        ar.write_u16(0);
        DocRect structure{0, 0, 20, 20};
        archive_rect(ar, structure);
        ar.write_i32(1);
        ar.write_double(2.0);
        DocRect rect{0, 0, 10, 10};
        archive_rect(ar, rect);
        // Two words of four bytes each, the 8 bytes that stay unread when the reader does not
        // expect them.
        ar.write_i32(11);
        ar.write_i32(12);
    }
};

TEST_F(ControlArchive, SelfDrawingRecordsOfVersions46To52HoldTwoMoreWords) {
    OldSelfDrawing writer;
    const std::vector<uint8_t> bytes = RecordOf(writer);
    // 45 and 53 lie just outside the range and leave the 8 bytes; 46 and 52 are its two ends and
    // must read them.
    for (const auto& [version, left_expected] :
         std::vector<std::pair<int32_t, size_t>>{{45, 8}, {46, 0}, {50, 0}, {52, 0}, {53, 8}}) {
        SCOPED_TRACE(version);
        size_t left = 99;
        ASSERT_NE(ReadRecord<Ctl_SelfDrawing>(bytes, version, &left), nullptr);
        EXPECT_EQ(left, left_expected);
    }
    // Wiring it adopts nothing.
    auto* probe = Add("SV Filter", "Probe");
    // Made directly with the slider's type instead of by a type name. The container owns it after
    // AddChild, so the test goes on with the pointer AddChild returns.
    auto owned = std::make_unique<Ctl_SelfDrawing>(registry_.TypeAtPosition(5));
    auto* drawn = dynamic_cast<Ctl_SelfDrawing*>(root().AddChild(std::move(owned)));
    drawn->SetTitle("Scope");
    // The title was set beforehand so that a name taken from the target plug would show: "Scope"
    // would turn into "Cutoff".
    Wire(drawn, "Signal Out", probe, "Cutoff");
    EXPECT_EQ(drawn->GetTitle(), "Scope");
    EXPECT_EQ(drawn->description(), "");
}

// The old LED record: the module record and a rectangle.
class OldLed : public CLED {
public:
    using CLED::CLED;
    void Serialize(vl::Archive& ar) override {
        // The module part comes from the current CUG code, which is why the record is read as
        // version 79, the first whose module part OldSlider also leaves to CUG.
        CUG::Serialize(ar);
        DocRect rect{1, 2, 3, 4};
        archive_rect(ar, rect);
    }
};

TEST_F(ControlArchive, TheOldLedRecordReadsItsRectangleAndWritesItBack) {
    OldLed writer(registry_.TypeAtPosition(45));
    size_t left = 99;
    const auto read = ReadRecord<CLED>(RecordOf(writer), 79, &left);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(read->OldRect(), (DocRect{1, 2, 3, 4}));
    EXPECT_EQ(read->Type(), registry_.TypeAtPosition(45));
    // Saved again and read again: the same record, nothing left over.
    const auto again = ReadRecord<CLED>(RecordOf(*read), vl::Archive::kCurrentFileVersion, &left);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(again->OldRect(), (DocRect{1, 2, 3, 4}));
}

TEST_F(ControlArchive, TheClassesAreRegisteredUnderTheirNamesAndBases) {
    const vl::ArchiveClassRegistry& classes = controls_classes();
    const std::pair<const char*, const char*> expected[] = {{"CControl", "CUG"},
                                                            {"Ctl_Slider", "CControl"},
                                                            {"Ctl_Text", "CControl"},
                                                            {"Ctl_Combo", "CControl"},
                                                            {"Ctl_PushButton", "CControl"},
                                                            {"Ctl_LED", "CControl"},
                                                            {"CLED", "CUG"},
                                                            {"Ctl_PeakMeter", "CControl"},
                                                            {"Ctl_VoltMeter", "CControl"},
                                                            {"Ctl_SelfDrawing", "CControl"}};
    for (const auto& [name, base] : expected) {
        SCOPED_TRACE(name);
        const vl::ArchiveClass* found = classes.find(name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->schema(), 1u);
        // Only the direct base is compared. CLED sits right under CUG, beside CControl and not
        // below it.
        ASSERT_NE(found->base(), nullptr);
        EXPECT_EQ(found->base()->name(), base);
    }
}

}  // namespace
}  // namespace controls_test
