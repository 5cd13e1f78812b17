// The extra parameters of modules and containers: settings reached through an object's own
// getter and setter in float, integer (fixed or computed choices) and text form, and the three
// container parameters "Skin", "Program" and "Program Name".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/doc_ob.h"
#include "document/parameter_cug_xtra.h"
#include "document/parameter_cug_xtra2.h"
#include "document_test_support.h"
#include "engine/value_list.h"

namespace {

using doc_test::RecordingListener;

// Backing store for the first three tests. Their setter and getter lambdas capture it by
// reference, so it is declared before the parameters and outlives them, and a test can compare the
// stored field with the text the parameter reports.
struct Settings {
    float level = 0.0f;
    int count = 0;
    std::string file;
};

TEST(ParameterCugXtra2, FloatFormReadsWithSixDecimals) {
    CDocOb owner;
    Settings s;
    auto p = parameter_cug_xtra2::Float(
        &owner, "Level", [&](float v) { s.level = v; }, [&] { return s.level; });
    RecordingListener listener;
    p->AddListener(&listener);
    p->set_text("0.25");
    EXPECT_FLOAT_EQ(s.level, 0.25f);
    EXPECT_EQ(p->get_text(), "0.250000");
    // Text that does not parse is not refused. It stores 0 and still notifies, which is why two
    // calls are expected below.
    p->set_text("not a number");
    EXPECT_EQ(p->get_text(), "0.000000");
    ASSERT_EQ(listener.calls.size(), 2u);
    EXPECT_EQ(listener.calls[0].code, NC_VALUE_CHANGED);
    EXPECT_EQ(listener.calls[0].argument, NC_VALUE_BY_EDIT);
    EXPECT_EQ(p->datatype(), DT_TEXT);
    EXPECT_EQ(p->get_name(), "Level");
    EXPECT_EQ(p->Object(), &owner);
    // The listener is declared after p and so is destroyed first; removing it keeps p from holding
    // a dangling pointer.
    p->RemoveListener(&listener);
}

TEST(ParameterCugXtra2, IntegerFormsAndTheirTypes) {
    CDocOb owner;
    Settings s;
    auto plain = parameter_cug_xtra2::Int(
        &owner, "Count", [&](int v) { s.count = v; }, [&] { return s.count; });
    plain->set_text("42");
    EXPECT_EQ(s.count, 42);
    EXPECT_EQ(plain->get_text(), "42");
    // Only the leading integer counts and the rest of the text is dropped.
    plain->set_text("-7 and more");
    EXPECT_EQ(plain->get_text(), "-7");
    EXPECT_EQ(plain->datatype(), DT_TEXT);  // an empty list and no list getter
    EXPECT_EQ(plain->choice_list(), "");

    // Shares s.count with the parameter above, so it starts at -7 until set_text stores 1.
    auto listed = parameter_cug_xtra2::Int(
        &owner, "Show Title On Panel", [&](int v) { s.count = v; }, [&] { return s.count; },
        "On=1,Off=0");
    EXPECT_EQ(listed->datatype(), DT_ENUM);
    EXPECT_EQ(listed->choice_list(), "On=1,Off=0");
    listed->set_text("1");
    // The name is looked up by value, not by position: 1 matches "On=1", although the entry at
    // position 1 is "Off".
    EXPECT_EQ(listed->get_display_text(), "On");

    std::string computed = "A,B,C";
    // The list getter captures computed by reference, so the string must live as long as the
    // parameter.
    auto dynamic = parameter_cug_xtra2::IntWithList(
        &owner, "Pick", [&](int v) { s.count = v; }, [&] { return s.count; },
        [&] { return computed; });
    EXPECT_EQ(dynamic->datatype(), DT_ENUM);
    EXPECT_EQ(dynamic->choice_list(), "A,B,C");
    // Changing the string after construction shows that the list is fetched on each query and not
    // cached.
    computed = "X,Y";
    EXPECT_EQ(dynamic->choice_list(), "X,Y");
    EXPECT_EQ(dynamic->minimum(), 0);
    EXPECT_EQ(dynamic->maximum(), 0);  // the form reports no maximum
    // The count still holds 1 here. With minimum and maximum both 0 there is no range to divide
    // by, and the result is 0.
    EXPECT_FLOAT_EQ(dynamic->get_normalised(), 0.0f);
}

TEST(ParameterCugXtra2, TextFormWithAFileName) {
    CDocOb owner;
    Settings s;
    auto p = parameter_cug_xtra2::Text(
        &owner, "Sub Panel", [&](std::string_view v) { s.file = std::string(v); },
        [&] { return s.file; }, true, "vl1");
    p->set_text("prefab.vl1");
    EXPECT_EQ(s.file, "prefab.vl1");
    EXPECT_EQ(p->get_text(), "prefab.vl1");
    EXPECT_TRUE(p->is_file_name());
    EXPECT_EQ(p->file_extension(), "vl1");
    EXPECT_TRUE(p->is_editable());
    EXPECT_FALSE(p->is_per_program());
    EXPECT_FALSE(p->is_exposed());
    EXPECT_EQ(p->unit_label(), "");
    EXPECT_EQ(p->description(), "");
    // The name given at construction is fixed, so renaming has no effect.
    p->set_name("ignored");
    EXPECT_EQ(p->get_name(), "Sub Panel");
}

// In-memory container behind the three container parameters. Its fields are public so that tests
// can inspect what a parameter passed on, or change the data beneath it.
class FakeSettings : public ContainerSettings {
public:
    std::vector<std::string> SkinNames() const override { return skins; }
    int SkinIndex() const override { return skin; }
    // The range check sits here, so a position may arrive unchecked. With three skins, 2 is kept
    // while 3 and -1 both select 0.
    void SelectSkinAt(int position) override {
        skin = position >= 0 && position < static_cast<int>(skins.size()) ? position : 0;
    }
    int CurrentProgram() const override { return program; }
    // Stores any number as given. The counter separates a request that was ignored from one that
    // set the same program again.
    void SetCurrentProgram(int p) override {
        program = p;
        ++program_changes;
    }
    // The index is not checked, so callers must stay within 0 to 127.
    std::string ProgramName(int p) const override { return names[static_cast<size_t>(p)]; }
    void SetProgramName(int p, std::string_view name) override {
        names[static_cast<size_t>(p)] = std::string(name);
    }

    std::vector<std::string> skins{"default", "dark", "retro"};
    int skin = 0;
    int program = 0;
    int program_changes = 0;
    // Names count from 1 while programs count from 0: program 5 is "Patch 6".
    std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (int i = 1; i <= 128; ++i)
            v.push_back("Patch " + std::to_string(i));
        return v;
    }();
};

TEST(ParameterCugXtra, SkinSelectsByPositionAndListsTheSkins) {
    FakeSettings settings;
    parameter_cug_xtra skin(&settings, XTRA_SKIN);
    EXPECT_EQ(skin.get_name(), "Skin");
    EXPECT_EQ(skin.datatype(), DT_ENUM);
    EXPECT_EQ(skin.choice_list(), "default,dark,retro");
    EXPECT_EQ(skin.maximum(), 2);
    EXPECT_EQ(skin.minimum(), 0);
    skin.set_text("2");
    EXPECT_EQ(skin.get_text(), "2");
    skin.set_text("9");  // beyond the list: the container falls back to "default"
    EXPECT_EQ(skin.get_text(), "0");
}

TEST(ParameterCugXtra, ProgramAndProgramName) {
    FakeSettings settings;
    parameter_cug_xtra program(&settings, XTRA_PROGRAM);
    // Both parameters work on one container, so a program selected through the first decides which
    // name the second reads and writes.
    parameter_cug_xtra name(&settings, XTRA_PROGRAM_NAME);
    RecordingListener listener;
    program.AddListener(&listener);
    EXPECT_EQ(program.get_name(), "Program");
    EXPECT_EQ(program.datatype(), DT_TEXT);
    EXPECT_EQ(program.maximum(), 127);
    program.set_text("5");
    EXPECT_EQ(settings.program, 5);
    EXPECT_EQ(program.get_text(), "5");
    // These are the nearest values outside 0 to 127 on either side. The counter staying at 1
    // proves that neither reached the container.
    program.set_text("128");
    program.set_text("-1");
    EXPECT_EQ(settings.program, 5);  // programs outside the container's 128 are ignored
    EXPECT_EQ(settings.program_changes, 1);
    EXPECT_TRUE(listener.calls.empty());  // the container notifies, not the parameter
    program.RemoveListener(&listener);

    EXPECT_EQ(name.get_name(), "Program Name");
    EXPECT_EQ(name.get_text(), "Patch 6");
    name.set_text("Strings");
    EXPECT_EQ(settings.names[5], "Strings");
    // Restores the default name, since the loop below expects all 128 names in their original
    // form.
    settings.names[5] = "Patch 6";
    const std::string list = name.choice_list();
    // Each entry carries an explicit value, counted from 0; the 17 characters cover the first
    // entry and the name of the second.
    EXPECT_EQ(list.substr(0, 17), "Patch 1=0,Patch 2");
    const std::vector<ValueListEntry> entries = value_list_entries(list);
    ASSERT_EQ(entries.size(), 128u);
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(entries[static_cast<size_t>(i)].value, i);
        EXPECT_EQ(entries[static_cast<size_t>(i)].name, "Patch " + std::to_string(i + 1));
    }
}

TEST(ParameterCugXtra, AnyOtherKindIsAnError) {
    FakeSettings settings;
    // 7 is none of the three known kinds. Reading gives "error" and writing leaves the program
    // untouched.
    parameter_cug_xtra odd(&settings, 7);
    EXPECT_EQ(odd.get_name(), "error");
    EXPECT_EQ(odd.get_text(), "error");
    odd.set_text("3");
    EXPECT_EQ(settings.program_changes, 0);
    EXPECT_TRUE(odd.is_editable());
    EXPECT_FALSE(odd.is_file_name());
    EXPECT_FLOAT_EQ(odd.get_normalised(), 0.0f);
}

}  // namespace
