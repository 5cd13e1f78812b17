// Parameters: normalised values, display texts and ranges by data type and choice list, their
// notifications, lookup by name, and the default widget each one gets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/default_control_choice.h"
#include "document/document_view_factory.h"
#include "document/dual_iterator.h"
#include "document/it_parameter_list.h"
#include "document_test_support.h"

namespace {

using doc_test::RecordingListener;
using doc_test::TestParameter;

// Carries 17 entries with the values -1 to 15. An entry without a number takes the value before it
// plus one, so after "All=-1" the entry "1" carries 0 and "16" carries 15. Names and stored values
// are therefore one apart in the tests that use this list.
const std::string kChannels = "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";

// The limits come from the entries' values, not from their positions: "On=1,Off=0" gives 0 to 1
// although the larger value is written first, and in "x=5,y" the second entry continues at 6. An
// empty list gives 0 for both limits.
TEST(GenericParameter, MinimumAndMaximumComeFromTheChoiceList) {
    struct Case {
        std::string list;
        int minimum;
        int maximum;
    };
    const Case cases[] = {
        {kChannels, -1, 15}, {"On=1,Off=0", 0, 1}, {"range 1,200", 1, 200},
        {"range 5", 5, 5},   {"", 0, 0},           {"Patt Mode,Song Mode", 0, 1},
        {"x=5,y", 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        TestParameter p("p", DT_ENUM, c.list);
        EXPECT_EQ(p.minimum(), c.minimum);
        EXPECT_EQ(p.maximum(), c.maximum);
    }
}

// An enum gives (value - minimum) / (maximum - minimum): channel value 7 gives (7 + 1) / 16 = 0.5,
// and 100.5 in "range 1,200" gives 99.5 / 199 = 0.5. A double is divided by 10 and not clamped, so
// "-2.5" gives -0.25. Bool text is read as a number, so "true" counts as 0. The other data types
// in the table answer 0 whatever their text holds.
TEST(GenericParameter, NormalisedValueOfEachDataType) {
    struct Case {
        int data_type;
        std::string list;
        std::string text;
        float normalised;
    };
    const Case cases[] = {
        {DT_ENUM, kChannels, "-1", 0.0f},
        {DT_ENUM, kChannels, "15", 1.0f},
        {DT_ENUM, kChannels, "7", 0.5f},
        {DT_ENUM, "range 1,200", "100.5", 0.5f},  // read as a floating number
        {DT_ENUM, "range 5", "5", 0.0f},          // minimum equals maximum
        {DT_ENUM, "", "3", 0.0f},
        {DT_ENUM, kChannels, "none", 1.0f / 16},  // not a number: 0
        {DT_DOUBLE, "", "5", 0.5f},
        {DT_DOUBLE, "", "10", 1.0f},
        {DT_DOUBLE, "", "-2.5", -0.25f},
        {DT_BOOL, "", "1", 1.0f},
        {DT_BOOL, "", "0", 0.0f},
        {DT_BOOL, "", "true", 0.0f},
        {DT_TEXT, "", "7", 0.0f},
        {DT_MIDI, "", "7", 0.0f},
        {DT_AUDIO, "100, 0, 10, 0", "5", 0.0f},
        {DT_FLOAT, "", "0.5", 0.0f},
        {DT_HOSTED_NORMALISED, "", "0.5", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.data_type) + " " + c.list + " " + c.text);
        TestParameter p("p", c.data_type, c.list, c.text);
        EXPECT_FLOAT_EQ(p.get_normalised(), c.normalised);
    }
}

// Enum values are rounded with floor, which matters below zero: position 0 of the channel list
// gives floor(-1 + 0.5) = -1, where cutting toward zero would give 0. For On/Off, 0.4 gives
// floor(0.9) = 0. A bool turns on only above 0.5, not at it. Doubles can be read as a normalised
// value but are not written by one.
TEST(GenericParameter, SetNormalisedWritesEnumAndBoolValuesOnly) {
    struct Case {
        int data_type;
        std::string list;
        float x;
        std::string text;
    };
    const Case cases[] = {
        {DT_ENUM, "range 1,200", 0.5f, "101"},  // floor(199 x 0.5 + 1 + 0.5)
        {DT_ENUM, kChannels, 0.0f, "-1"},
        {DT_ENUM, kChannels, 1.0f, "15"},
        {DT_ENUM, "On=1,Off=0", 0.4f, "0"},
        {DT_BOOL, "", 0.5f, "0"},
        {DT_BOOL, "", 0.51f, "1"},
        {DT_DOUBLE, "", 0.7f, "unchanged"},
        {DT_TEXT, "", 0.7f, "unchanged"},
        {DT_AUDIO, "", 0.7f, "unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.data_type) + " " + c.list);
        // The starting text is no number that set_normalised could produce, so a row that still
        // expects it shows that nothing was written.
        TestParameter p("p", c.data_type, c.list, "unchanged");
        p.set_normalised(c.x);
        EXPECT_EQ(p.get_text(), c.text);
    }
}

// An enum looks its stored value up among the entries, so "0" in the channel list shows the entry
// named "1". A range list does not check its limits here: "250" is shown although the range ends
// at 200. Spaces around an entry's name are dropped, and a bool shows "false" for a text such as
// "yes".
TEST(GenericParameter, DisplayTextByDataType) {
    struct Case {
        int data_type;
        std::string list;
        std::string text;
        std::string display;
    };
    const Case cases[] = {
        {DT_ENUM, kChannels, "0", "1"},      {DT_ENUM, kChannels, "-1", "All"},
        {DT_ENUM, kChannels, "16", ""},  // no entry carries it
        {DT_ENUM, "On=1,Off=0", "0", "Off"}, {DT_ENUM, "range 1,200", "250", "250"},
        {DT_ENUM, " a , b ", "1", "b"},      {DT_BOOL, "", "1", "true"},
        {DT_BOOL, "", "yes", "false"},       {DT_TEXT, "", "some text", "some text"},
        {DT_DOUBLE, "", "2.5", "2.5"},       {DT_AUDIO, "", "5", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list + " " + c.text);
        TestParameter p("p", c.data_type, c.list, c.text);
        EXPECT_EQ(p.get_display_text(), c.display);
    }
}

// The MIDI setters can be called on such a parameter but keep nothing: the controller id still
// reads -1 after 7 was set.
TEST(GenericParameter, BaseAnswersForControlsAndMidi) {
    TestParameter p("p", DT_ENUM);
    EXPECT_FALSE(p.can_be_automated());
    EXPECT_EQ(p.midi_controller_id(), -1);
    EXPECT_EQ(p.midi_nrpn(), -1);
    p.set_midi_controller_id(7);
    p.set_midi_nrpn(9);
    EXPECT_EQ(p.midi_controller_id(), -1);
    EXPECT_EQ(p.control_id(), 0);
}

TEST(GenericParameter, NotificationsForValueChoicesEditabilityAndDying) {
    // Declared outside the block below so that it outlives the parameter, whose destructor sends
    // the last notification.
    RecordingListener listener;
    {
        TestParameter p("p", DT_ENUM);
        p.AddListener(&listener);
        p.notify_value_changed();
        p.notify_value_changed_by_program();
        p.notify_choices_changed();
        p.notify_editable_changed();
    }
    // An ASSERT, because the loop below indexes the calls by the expected count and would read
    // past the end if fewer had arrived.
    ASSERT_EQ(listener.calls.size(), 5u);
    // Both value notifications use code 31; only the argument, 1 for a change made by the program,
    // tells them apart. The closing 8 is sent when the parameter is destroyed at the end of the
    // block.
    const std::vector<std::pair<int32_t, intptr_t>> expected{
        {31, 0}, {31, 1}, {37, 0}, {38, 0}, {8, 0}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(listener.calls[i].code, expected[i].first) << i;
        EXPECT_EQ(listener.calls[i].argument, expected[i].second) << i;
    }
}

// A module-like object: plugs first, then its own list.
class TwoListObject : public HasParameters {
public:
    // The order of the two parts decides which parameter FindParameter returns when both lists
    // hold the same name. The returned iterator owns the two list iterators, and each call makes a
    // new set.
    std::unique_ptr<GenericIterator<generic_parameter>> CreateParameterIterator() override {
        return std::make_unique<DualIterator<generic_parameter>>(
            std::make_unique<it_parameter_list>(plugs), std::make_unique<it_parameter_list>(own));
    }
    std::vector<generic_parameter*> plugs;
    std::vector<generic_parameter*> own;
};

// A parameter matches only if both its name and its per-program flag agree with what is asked.
// "Volume" is per program, so the plain lookup passes over it and only the lookup with true finds
// it.
TEST(FindParameter, FirstMatchInIterationOrderWithTheSamePerProgramAnswer) {
    TestParameter plug_title("Title", DT_TEXT), own_title("Title", DT_TEXT);
    TestParameter program("Program", DT_ENUM), per_program("Volume", DT_DOUBLE);
    TestParameter lower("program", DT_ENUM);
    per_program.per_program = true;
    TwoListObject object;
    object.plugs = {&plug_title, &per_program};
    // "program" stands before "Program" on purpose: a lookup that ignored case would stop at the
    // wrong one.
    object.own = {&own_title, &lower, &program};
    EXPECT_EQ(object.FindParameter("Title"), &plug_title);  // the plug wins a name clash
    EXPECT_EQ(object.FindParameter("Program"), &program);   // case counts
    EXPECT_EQ(object.FindParameter("Volume"), nullptr);
    EXPECT_EQ(object.FindParameter("Volume", true), &per_program);
    EXPECT_EQ(object.FindParameter("Missing"), nullptr);
    // An object without parameters of its own answers null for a name.
    CDocOb plain;
    EXPECT_EQ(plain.FindParameter("Title"), nullptr);
}

// A combo is as wide as its longest measured entry, held between 2 and 12. "On=1,Off=0" measures
// "On=1" and gives 4, the channel list gives 6 from "All=-1", and "Alone" has nothing to measure
// and falls back to 2. A trailing comma adds no entry, so in "abc,defgh," the last entry is
// "defgh" and only "abc" counts.
TEST(DefaultControlChoice, KindAndSizeByDataTypeAndList) {
    struct Case {
        const char* what;
        int data_type;
        std::string list;
        bool editable;
        bool file_name;
        DefaultControlKind kind;
        int width;
    };
    const Case cases[] = {
        {"range list", DT_ENUM, "range 1,200", true, false, DefaultControlKind::edit_with_spin, 10},
        // A list entry counts as written, with its value, and the last one is not measured.
        {"short names", DT_ENUM, "On=1,Off=0", true, false, DefaultControlKind::combo, 4},
        {"one letter", DT_ENUM, "a,b", true, false, DefaultControlKind::combo, 2},
        {"long name", DT_ENUM, "A rather long entry name,Short", true, false,
         DefaultControlKind::combo, 12},
        {"long name last", DT_ENUM, "Short,A rather long entry name", true, false,
         DefaultControlKind::combo, 5},
        {"trailing comma", DT_ENUM, "abc,defgh,", true, false, DefaultControlKind::combo, 3},
        {"one entry", DT_ENUM, "Alone", true, false, DefaultControlKind::combo, 2},
        {"channels", DT_ENUM, kChannels, true, false, DefaultControlKind::combo, 6},
        {"text", DT_TEXT, "", true, false, DefaultControlKind::edit, 10},
        {"file", DT_TEXT, "wav", true, true, DefaultControlKind::edit_with_browse, 10},
        {"read-only double", DT_DOUBLE, "", false, false, DefaultControlKind::text_label, 0},
        {"audio", DT_AUDIO, "100, 0, 10, 0", true, false, DefaultControlKind::edit, 10},
        {"float", DT_FLOAT, "", true, false, DefaultControlKind::edit, 10},
        {"bool", DT_BOOL, "", true, false, DefaultControlKind::bitmap_button, 0},
        {"hosted", DT_HOSTED_NORMALISED, "", true, false, DefaultControlKind::knob_with_readout, 0},
        {"midi", DT_MIDI, "", true, false, DefaultControlKind::none, 0},
        {"unknown", 8, "", true, false, DefaultControlKind::none, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestParameter p("p", c.data_type, c.list);
        // These two flags change the widget within one data type: a parameter that is not editable
        // gets a label instead of an edit box, and a file name text gets a browse button.
        p.editable = c.editable;
        p.file_name = c.file_name;
        const DefaultControlChoice shape = default_control_choice(p);
        EXPECT_EQ(shape.kind, c.kind);
        EXPECT_EQ(shape.width_chars, c.width);
    }
    // The image is a C string, so it is compared by content; comparing pointers would depend on
    // where the literals are stored.
    TestParameter flag("f", DT_BOOL);
    EXPECT_STREQ(default_control_choice(flag).image, "button_sm");
    TestParameter hosted("h", DT_HOSTED_NORMALISED);
    EXPECT_STREQ(default_control_choice(hosted).image, "knob_sm");
}

// Notes each request and builds no widget, so the test can tell which calls reach the factory
// without any window.
class RecordingFactory : public DocumentViewFactory {
public:
    void AddPropertiesPage(CDocOb& object, CVisualOb*) override { pages.push_back(&object); }
    void AdoptItem(CVisualOb*, CVisualOb*) override {}
    CVisualOb* CreateDefaultControl(generic_parameter& parameter,
                                    const DefaultControlChoice& shape) override {
        made.push_back({&parameter, shape.kind});
        return nullptr;
    }
    std::vector<CDocOb*> pages;
    std::vector<std::pair<generic_parameter*, DefaultControlKind>> made;
};

TEST(DefaultControlChoice, TheInstalledFactoryMakesTheWidget) {
    TestParameter choice("c", DT_ENUM, "a,b");
    TestParameter midi("m", DT_MIDI);
    EXPECT_EQ(choice.create_default_control(), nullptr);  // headless: nothing
    RecordingFactory factory;
    // The factory is installed for the whole program, while this one is a local object, so it has
    // to be taken out again before the test returns.
    DocumentViewFactory::install(&factory);
    choice.create_default_control();
    midi.create_default_control();  // no widget for MIDI: the factory is not asked
    CDocOb object;
    // Filling a view asks the factory for the object's properties page, which the check of the
    // recorded pages relies on.
    object.PopulateView(nullptr);
    // Done before the assertions: a failing ASSERT leaves the test at once and would otherwise
    // leave a pointer to a destroyed factory installed.
    DocumentViewFactory::install(nullptr);
    // Exactly one request shows that neither the call made before the installation nor the MIDI
    // parameter got as far as the factory.
    ASSERT_EQ(factory.made.size(), 1u);
    EXPECT_EQ(factory.made[0].first, &choice);
    EXPECT_EQ(factory.made[0].second, DefaultControlKind::combo);
    EXPECT_EQ(factory.pages, (std::vector<CDocOb*>{&object}));
}

}  // namespace
