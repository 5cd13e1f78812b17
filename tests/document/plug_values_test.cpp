// Plugs as values and parameters: the value text and what it sets off, value holders, what the
// properties page reads (names, types, choices, units, hints, file names, editability), which
// plugs are drawn, wire colours, and plugs whose pin their type does not describe.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/cug.h"
#include "document/plug2.h"
#include "document/plug_controled.h"
#include "document/plug_nameable.h"
#include "document_test_support.h"
#include "module_test_support.h"

namespace {

using doc_test::FakeDocument;
using doc_test::RecordingListener;
using module_test::InstalledRegistry;
using module_test::TestContainer;

// Members are built in declaration order and destroyed in reverse, so the registry and the
// document exist before the container that uses them and outlive it. The three module pointers
// come last because they are created through root_.
class PlugTest : public ::testing::Test {
protected:
    InstalledRegistry registry_;
    FakeDocument document_;
    std::unique_ptr<TestContainer> root_ = module_test::make_container(*registry_, &document_);
    CUG* tone_ = root_->Add("Oscillator");
    CUG* list_ = root_->Add("List Entry");
    CUG* switch_ = root_->Add("Switch (1->Many)");
};

TEST_F(PlugTest, SettingTheSameTextDoesNothing) {
    CPlug2* mode = tone_->FindPlug("Mode");
    RecordingListener listener;
    mode->AddListener(&listener);
    // Drops whatever building the modules has recorded, so the checks below see just what the
    // setters cause.
    document_.events.clear();
    mode->SetValueText("1");
    EXPECT_TRUE(document_.events.empty());
    mode->SetValueText("0");
    EXPECT_EQ(mode->get_text(), "0");
    EXPECT_EQ(document_.events, (std::vector<std::string>{"modified"}));
    EXPECT_TRUE(listener.calls.empty());  // SetValueText itself tells no listener
    // "1" differs from the "0" set above; the same text would be ignored. Unlike SetValueText,
    // this call also tells listeners, and its argument marks the change as an edit.
    mode->set_text("1");
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].code, NC_VALUE_CHANGED);
    EXPECT_EQ(listener.calls[0].argument, NC_VALUE_BY_EDIT);
    mode->RemoveListener(&listener);
}

TEST_F(PlugTest, WhatThePropertiesPageReads) {
    struct Case {
        const char* plug;
        int datatype;
        const char* choices;
        const char* unit_label;
        const char* description;
        bool file_name;
        const char* extension;
        bool editable;
        bool exposed;
    };
    // Name and File are both DT_TEXT, yet only File is a file name: its choice text "wav" comes
    // back as the extension. Out is the one row that is not editable, being an output without a
    // value of its own.
    const Case cases[] = {
        {"Signal", DT_AUDIO, "100, 0, 10, 0", "Volts", "Signal in", false, "", true, false},
        {"Mode", DT_ENUM, "On=1,Off=0", "", "Mode hint", false, "", true, false},
        {"Name", DT_TEXT, "", "", "", false, "", true, false},
        {"Out", DT_AUDIO, "", "Volts", "", false, "", false, false},
        {"Gain", DT_DOUBLE, "", "", "", false, "", true, false},
        {"File", DT_TEXT, "wav", "", "", true, "wav", true, false},
    };
    for (const Case& c : cases) {
        // Adds the plug's name to a failure message, since the expectations are the same lines for
        // every row.
        SCOPED_TRACE(c.plug);
        const CPlug2* plug = tone_->FindPlug(c.plug);
        ASSERT_NE(plug, nullptr);
        EXPECT_EQ(plug->datatype(), c.datatype);
        EXPECT_EQ(plug->choice_list(), c.choices);
        EXPECT_EQ(plug->unit_label(), c.unit_label);
        EXPECT_EQ(plug->description(), c.description);
        EXPECT_EQ(plug->is_file_name(), c.file_name);
        EXPECT_EQ(plug->file_extension(), c.extension);
        EXPECT_EQ(plug->is_editable(), c.editable);
        EXPECT_EQ(plug->is_exposed(), c.exposed);
        EXPECT_FALSE(plug->is_per_program());
        EXPECT_FALSE(plug->can_be_automated());
    }
    // The limits come from the values in "On=1,Off=0" and not from positions, so the entry listed
    // first gives the maximum.
    EXPECT_EQ(tone_->FindPlug("Mode")->ListMaximum(), 1);
    EXPECT_EQ(tone_->FindPlug("Mode")->ListMinimum(), 0);
    // The upper end matches the third number of "100, 0, 10, 0", not the first.
    const PinRange range = tone_->FindPlug("Signal")->GetPinRange();
    EXPECT_DOUBLE_EQ(range.high, 10.0);
    EXPECT_DOUBLE_EQ(range.low, 0.0);
    // An output that keeps a value of its own is editable.
    EXPECT_TRUE(list_->FindPlug("Choice")->is_editable());
    // A hidden plug is not.
    tone_->FindPlug("Mode")->SetHidden(true);
    EXPECT_FALSE(tone_->FindPlug("Mode")->is_editable());
}

TEST_F(PlugTest, TheSpareOfARenamingPinIsNeitherExposedNorEditableUntilWired) {
    // The pointer is taken before wiring on purpose: afterwards this plug is called "Signal", and
    // a lookup of "Spare Out" would find the new spare that the switch adds.
    CPlug2* spare = switch_->FindPlug("Spare Out");
    EXPECT_FALSE(spare->is_exposed());
    EXPECT_TRUE(spare->IsSpareAutoPlug());
    ASSERT_NE(spare->Connect(tone_->FindPlug("Signal")), nullptr);
    EXPECT_TRUE(spare->is_exposed());
    EXPECT_FALSE(spare->IsSpareAutoPlug());
    EXPECT_EQ(spare->get_name(), "Signal");  // took the far end's name
}

// A holder carries the live value and ValueText prefers it, while get_text keeps returning the
// stored text. Audio, text and enum plugs are tried in turn, since they differ in what holder they
// get.
TEST_F(PlugTest, ValueHoldersGiveTheValueText) {
    CPlug2* signal = tone_->FindPlug("Signal");
    signal->CreateValueHolder();
    ASSERT_NE(signal->ValueHolder(), nullptr);
    // An audio holder works in tenths of the value shown: 0.1234 reads as "1.234", and the text
    // "5" below is stored as 0.5. The text form has three decimals.
    signal->ValueHolder()->set_value(0.1234f);
    EXPECT_EQ(signal->ValueText(), "1.234");
    EXPECT_EQ(signal->get_text(), "0");  // the stored text is the holder's starting value
    // Setting the text also updates an existing holder; otherwise ValueText would go on showing
    // 1.234.
    signal->SetValueText("5");
    EXPECT_FLOAT_EQ(signal->ValueHolder()->value(), 0.5f);
    EXPECT_EQ(signal->ValueText(), "5.000");

    CPlug2* name = tone_->FindPlug("Name");
    name->CreateValueHolder();
    ASSERT_NE(name->ValueHolder(), nullptr);
    EXPECT_EQ(name->ValueText(), "abc");
    name->ValueHolder()->set_text("typed");
    EXPECT_EQ(name->ValueText(), "typed");

    CPlug2* mode = tone_->FindPlug("Mode");
    // An enum plug gets no holder, so callers must accept null after this call. ValueText then
    // falls back to the stored text.
    mode->CreateValueHolder();
    EXPECT_EQ(mode->ValueHolder(), nullptr);
    EXPECT_EQ(mode->ValueText(), "1");
}

TEST_F(PlugTest, WhichPlugsAreShownAndWhichUseTheirOwnValue) {
    EXPECT_TRUE(tone_->FindPlug("Signal")->IsShown());
    EXPECT_FALSE(tone_->FindPlug("Gain")->IsShown());      // a stored parameter
    EXPECT_FALSE(tone_->FindPlug("Spare In")->IsShown());  // hidden while unwired
    module_test::QuietMessages quiet;
    // The refused Connect returns null and makes no wire, so the plug is still free for the next
    // one, which is what makes it visible.
    EXPECT_EQ(tone_->FindPlug("Spare In")->Connect(list_->FindPlug("Choice")), nullptr);
    EXPECT_TRUE(tone_->FindPlug("Out")->Connect(tone_->FindPlug("Spare In")) != nullptr);
    EXPECT_TRUE(tone_->FindPlug("Spare In")->IsShown());
    tone_->FindPlug("Signal")->SetHidden(true);
    EXPECT_FALSE(tone_->FindPlug("Signal")->IsShown());

    // Inputs use their own value until a wire supplies one. An output normally has none, but
    // Choice keeps a value although it is an output. The check on "Spare In" depends on the wire
    // made above.
    EXPECT_TRUE(tone_->FindPlug("Mode")->UsesOwnValue());
    EXPECT_TRUE(tone_->FindPlug("Gain")->UsesOwnValue());
    EXPECT_FALSE(tone_->FindPlug("Out")->UsesOwnValue());
    EXPECT_FALSE(tone_->FindPlug("Spare In")->UsesOwnValue());  // wired now
    EXPECT_TRUE(list_->FindPlug("Choice")->UsesOwnValue());
}

// The two Mode inputs hold different values, so it is clear which one the output took. Connect is
// called from the input first and from the output second; either end may start a wire.
TEST_F(PlugTest, AnOutputWithItsOwnValueTakesTheFirstInputsValue) {
    CPlug2* choice = list_->FindPlug("Choice");
    tone_->FindPlug("Mode")->SetValueText("0");
    CUG* second = root_->Add("Oscillator");
    // Mode already starts at "1"; the call spells out the value that must not reach the output.
    second->FindPlug("Mode")->SetValueText("1");
    ASSERT_NE(tone_->FindPlug("Mode")->Connect(choice), nullptr);
    EXPECT_EQ(choice->get_text(), "0");
    ASSERT_NE(choice->Connect(second->FindPlug("Mode")), nullptr);
    EXPECT_EQ(choice->get_text(), "0");  // a second wire changes nothing
}

// For enum, text, MIDI and double the second argument doubles the bytes in use, from 0x64 (100) to
// 0xC8 (200). Audio has its own pair that does not follow this rule.
TEST_F(PlugTest, WireColoursByDataType) {
    EXPECT_EQ(CPlug2::Colour(DT_ENUM, false), 0x006400u);
    EXPECT_EQ(CPlug2::Colour(DT_ENUM, true), 0x00C800u);
    EXPECT_EQ(CPlug2::Colour(DT_TEXT, false), 0x000064u);
    EXPECT_EQ(CPlug2::Colour(DT_TEXT, true), 0x0000C8u);
    EXPECT_EQ(CPlug2::Colour(DT_MIDI, false), 0x006464u);
    EXPECT_EQ(CPlug2::Colour(DT_MIDI, true), 0x00C8C8u);
    EXPECT_EQ(CPlug2::Colour(DT_DOUBLE, false), 0x646400u);
    EXPECT_EQ(CPlug2::Colour(DT_DOUBLE, true), 0xC8C800u);
    EXPECT_EQ(CPlug2::Colour(DT_AUDIO, false), 0x960000u);
    EXPECT_EQ(CPlug2::Colour(DT_AUDIO, true), 0xFF3200u);
    // Types without a colour of their own give 0, whichever way the second argument is set.
    EXPECT_EQ(CPlug2::Colour(DT_BOOL, true), 0u);
    EXPECT_EQ(CPlug2::Colour(DT_FLOAT, false), 0u);
}

// A plug may carry a pin number its module type does not know. It must then answer with fixed
// defaults instead of reading a missing pin description, and stay out of view.
TEST_F(PlugTest, APinTheTypeDoesNotDescribeReadsAsAHiddenInput) {
    // The module takes ownership and returns the plain pointer. The ordered insert puts number 40
    // behind the plugs already there, which the index check below confirms.
    CPlug2* stray = tone_->InsertPlugOrdered(std::make_unique<CPlug2>(nullptr, 40));
    EXPECT_FALSE(stray->HasPin());
    EXPECT_TRUE(tone_->FindPlug("Signal")->HasPin());
    EXPECT_EQ(stray->Direction(), DR_IN);
    EXPECT_EQ(stray->Datatype(), DT_ENUM);
    EXPECT_EQ(stray->get_name(), "");
    EXPECT_FALSE(stray->IsShown());
    EXPECT_EQ(tone_->IndexOfPlug(stray), tone_->PlugCount() - 1);
    // This plug belongs to no module at all, so even the way to a type is missing; the queries
    // must still return without following it.
    CPlug2 orphan;
    EXPECT_FALSE(orphan.HasPin());
    EXPECT_EQ(orphan.choice_list(), "");
}

TEST_F(PlugTest, RenamingTellsListenersTheModuleAndTheLinkedPlug) {
    CPlug2* spare = switch_->FindPlug("Spare Out");
    auto* nameable = dynamic_cast<CPlugNameable*>(spare);
    ASSERT_NE(nameable, nullptr);
    RecordingListener plug_listener;
    RecordingListener container_listener;
    spare->AddListener(&plug_listener);
    root_->AddListener(&container_listener);
    spare->set_name("Voice 1");
    // The repeated name changes nothing, so one notification per listener is expected below, not
    // two.
    spare->set_name("Voice 1");
    EXPECT_EQ(spare->get_name(), "Voice 1");
    ASSERT_EQ(plug_listener.calls.size(), 1u);
    EXPECT_EQ(plug_listener.calls[0].code, NC_TITLE);
    // The argument is the address of the name's characters, and the listener recorded just that
    // address. It is read after set_name has returned, so the text has to live longer than the
    // call.
    EXPECT_STREQ(reinterpret_cast<const char*>(plug_listener.calls[0].argument), "Voice 1");
    // The container hears of the rename as a change of structure, although its listener was never
    // attached to the plug or the switch.
    ASSERT_EQ(container_listener.calls.size(), 1u);
    EXPECT_EQ(container_listener.calls[0].code, NC_STRUCTURE_CHANGED);
    tone_->FindPlug("Signal")->set_name("ignored");  // plain plugs keep the pin's name
    EXPECT_EQ(tone_->FindPlug("Signal")->get_name(), "Signal");
    spare->RemoveListener(&plug_listener);
    root_->RemoveListener(&container_listener);
}

// This kind of plug holds direction, data type and file extension itself, so they work with a null
// type and can be set. It starts as an audio input.
TEST_F(PlugTest, AMirroringPlugHasItsOwnKind) {
    auto plug = std::make_unique<CPlugControled>(nullptr, 0);
    EXPECT_EQ(plug->Direction(), DR_IN);
    EXPECT_EQ(plug->Datatype(), DT_AUDIO);
    EXPECT_FALSE(plug->is_file_name());
    plug->SetDirection(DR_OUT);
    plug->SetDatatype(DT_TEXT);
    // Setting an extension on the text plug is what turns it into a file name; before these calls
    // is_file_name() was false.
    plug->SetFileExtension("mid");
    EXPECT_EQ(plug->Direction(), DR_OUT);
    EXPECT_EQ(plug->datatype(), DT_TEXT);
    EXPECT_TRUE(plug->is_file_name());
    EXPECT_EQ(plug->file_extension(), "mid");
    EXPECT_EQ(plug->unit_label(), "");
}

}  // namespace
