// The list, text and display controls: the list offered by the input a List Entry feeds and the
// requests it answers, a Text Entry's file-name face and program-name list, the levels the
// LED, peak and volt meters take from their units.
#include <gtest/gtest.h>

#include "controls_rig.h"
#include "module_docs/controls/ctl_combo.h"
#include "module_docs/controls/ctl_push_button.h"
#include "module_docs/controls/ctl_slider.h"
#include "module_docs/controls/ctl_text.h"
#include "module_docs/controls/level_displays.h"
#include "modules/control/panel/ug_led.h"
#include "modules/control/panel/ug_volt_meter.h"

namespace controls_test {
namespace {

// Follows what controls learn from the things they are wired to. Wiring a list or text entry lets
// it take the choices, value, title or file extension of the input it feeds, and later requests
// travel back along the same wire through ForwardToSource. Displays work the other way: their
// engine units report levels into a queue, and the controls see them only when that queue is
// drained. The last tests check which document class each registry row makes and that a button's
// stored values outlive a save and load.
class ListControl : public ControlsProject {};

TEST_F(ListControl, OffersTheListOfTheInputItFeeds) {
    auto* list = Add<Ctl_Combo>("List Entry", "Choose");
    // An unwired list offers one placeholder entry, so its range is 0 to 0.
    EXPECT_EQ(list->choice_list(), "<none>");
    EXPECT_EQ(list->minimum(), 0);
    EXPECT_EQ(list->maximum(), 0);
    auto* probe = Add("SV Filter", "Probe");
    Wire(list, "Choice", probe, "Wave");
    EXPECT_EQ(list->choice_list(), "Sine=0,Saw,Square");
    // The list was added as "Choose" and takes the name of the input when it is wired.
    EXPECT_EQ(list->GetTitle(), "Wave");
    EXPECT_EQ(list->GetProgramInt(77), 1);  // the input's present value, in every program
    // The maximum is the highest entry value, not the number of entries: Sine is 0, Saw 1 and
    // Square 2.
    EXPECT_EQ(list->maximum(), 2);
    EXPECT_TRUE(list->can_be_automated());
    // Normalised values pick entries over the list's range.
    list->set_normalised(1.0f);
    // 1.0 is the top of the range 0 to 2, so the value is 2. get_text gives that number,
    // get_display_text the name of the entry.
    EXPECT_EQ(list->get_text(), "2");
    EXPECT_FLOAT_EQ(list->get_normalised(), 1.0f);
    EXPECT_EQ(list->get_display_text(), "Square");
}

TEST_F(ListControl, AnswersRequestsFromDownstream) {
    auto* list = Add<Ctl_Combo>("List Entry", "Choose");
    auto* probe = Add("SV Filter", "Probe");
    Wire(list, "Choice", probe, "Wave");
    Recorder values;
    Recorder structure;
    static_cast<generic_parameter*>(list)->AddListener(&values);
    root().AddListener(&structure);
    // Structure notifications carry the object's address as a CDocOb. The cast to that base comes
    // first because, with several base classes, the address of another one may differ.
    const intptr_t self = reinterpret_cast<intptr_t>(static_cast<CDocOb*>(list));

    // A combo box refills; a stack or rotary look rebuilds the panel.
    Plug(probe, "Wave")->ForwardToSource(Plug(probe, "Wave"), Ctl_Combo::kRequestChoicesChanged);
    EXPECT_EQ(values.Count(NC_CHOICES_CHANGED, 0), 1);
    Plug(list, "Appearance")->SetValueText("3");
    // Changing the appearance may notify by itself, so the record is emptied to leave only the
    // answer to the next request.
    structure.heard.clear();
    Plug(probe, "Wave")->ForwardToSource(Plug(probe, "Wave"), Ctl_Combo::kRequestChoicesChanged);
    // Still 1 from the combo look: in this look the request is answered with a rebuild in place of
    // a refill.
    EXPECT_EQ(values.Count(NC_CHOICES_CHANGED, 0), 1);
    EXPECT_EQ(structure.Count(NC_STRUCTURE_CHANGED, self), 1);

    // 47: the requesting plug's value becomes the current program's value.
    Plug(probe, "Wave")->SetValueText("2");
    Plug(probe, "Wave")->ForwardToSource(Plug(probe, "Wave"), Ctl_Combo::kRequestTakeValue);
    EXPECT_EQ(list->GetProgramInt(-1), 2);
    // Only the current program took the 2. Program 1 keeps the value that wiring gave to every
    // slot.
    EXPECT_EQ(list->GetProgramInt(1), 1);
    static_cast<generic_parameter*>(list)->RemoveListener(&values);
    root().RemoveListener(&structure);
}

class TextControl : public ControlsProject {};

TEST_F(TextControl, AFileNameInputGivesItsExtensionAndUnwiringRemovesIt) {
    auto* text = Add<Ctl_Text>("Text Entry", "Name");
    auto* probe = Add("SV Filter", "Probe");
    EXPECT_FALSE(text->is_file_name());
    // Before any wiring the stored extension is the placeholder "xxx", which does not count as a
    // file name.
    EXPECT_EQ(text->StoredFileExtension(), "xxx");
    Recorder structure;
    root().AddListener(&structure);
    CLine2* wire = Wire(text, "Text Out", probe, "File");
    // The extension comes from the probe's "File" pin, which is flagged as a file name and
    // declares "wav".
    EXPECT_EQ(text->file_extension(), "wav");
    EXPECT_TRUE(text->is_file_name());
    EXPECT_EQ(text->StoredFileExtension(), "wav");
    // Wiring may have sent structure changes too, so they are dropped and the count below belongs
    // to the removal of the wire.
    structure.heard.clear();
    // The wire is gone after this call, so the pointer must not be used again.
    wire->DeleteObject();
    EXPECT_FALSE(text->is_file_name());
    EXPECT_EQ(text->StoredFileExtension(), "");
    EXPECT_GE(structure.Count(NC_STRUCTURE_CHANGED,
                              reinterpret_cast<intptr_t>(static_cast<CDocOb*>(text))),
              1);
    root().RemoveListener(&structure);
}

TEST_F(TextControl, AProgramNameEntryOffersItsTextsAsAList) {
    auto* text = Add<Ctl_Text>("Text Entry", "Program Name");
    text->SetProgramText(0, "A");
    text->SetProgramText(1, "B");
    text->SetProgramText(2, "C");
    const std::string list = text->choice_list();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The first entry states its value 0 and the rest count up from it.
    EXPECT_EQ(list.rfind("A=0,B,C,", 0), 0u) << list;
    // Each of the 128 slots gives an entry, including those never written, so there are 127 commas
    // and an entry's value equals its program number.
    EXPECT_EQ(std::count(list.begin(), list.end(), ','), 127);
    EXPECT_EQ(text->maximum(), 127);
    // With one shared slot the list shrinks to that slot's text, and the maximum falls to 0.
    Plug(text, "Ignore Program Change")->SetValueText("1");
    EXPECT_EQ(text->choice_list(), "A=0");
    EXPECT_EQ(text->maximum(), 0);
    // The title is what turns the program list on, so renaming the entry ends it.
    text->SetTitle("Other");
    EXPECT_EQ(text->choice_list(), "");
}

class LevelDisplays : public ControlsProject {};

TEST_F(LevelDisplays, TakeTheirLevelsFromTheirUnitsWhenTheyRefresh) {
    struct Display {
        const char* type;
        const char* title;
        double volts;  // what a slider feeds it
    };
    const Display displays[] = {{"LED Indicator", "Lamp", 10.0},
                                {"Peak Meter", "Peak", 0.5},
                                {"Volt Meter", "DC", 0.5},
                                {"Volt Meter", "RMS", 2.0}};
    std::vector<CControl*> shown;
    for (const Display& d : displays) {
        auto* display = Add<CControl>(d.type, d.title);
        auto* source = Add<Ctl_Slider>("Slider", std::string(d.title) + " source");
        Wire(source, "Signal Out", display, "Signal in");
        // Every slot gets the same voltage, so the level fed to the display does not depend on the
        // current program.
        source->SetAllProgramsFromText(vl::format_general(d.volts, 6));
        shown.push_back(display);
    }
    // With a linear response the expected reading is simple to derive: 0.5 volts on a scale of 10
    // gives the 0.05 checked below. It is set before Build, so the unit starts with it.
    Plug(shown[1], "Response")->SetValueText("1");  // linear
    Plug(shown[3], "Mode")->SetValueText("1");      // AC RMS
    auto* led = dynamic_cast<Ctl_LED*>(shown[0]);
    auto* peak = dynamic_cast<Ctl_PeakMeter*>(shown[1]);
    auto* dc = dynamic_cast<Ctl_VoltMeter*>(shown[2]);
    auto* rms = dynamic_cast<Ctl_VoltMeter*>(shown[3]);
    ASSERT_TRUE(led && peak && dc && rms);
    ASSERT_TRUE(Build()) << failure_.message;
    EXPECT_FLOAT_EQ(peak->get_normalised(), 0.0f);  // nothing reported yet
    Recorder heard;
    static_cast<generic_parameter*>(led)->AddListener(&heard);

    Run(44100);
    // The units' reports wait in this queue while the engine runs, and the controls keep their old
    // levels until it is drained.
    refreshes_.Drain();
    // 10 volts is full scale, so the lamp reads 1.0.
    EXPECT_FLOAT_EQ(led->get_normalised(), 1.0f);
    EXPECT_GE(heard.Count(NC_VALUE_CHANGED, NC_VALUE_BY_EDIT), 1);
    EXPECT_NEAR(peak->get_normalised(), 0.05f, 1e-6f);
    EXPECT_EQ(dc->get_text(), "0.500");
    EXPECT_EQ(rms->get_text(), "2.00");
    static_cast<generic_parameter*>(led)->RemoveListener(&heard);
}

}  // namespace
}  // namespace controls_test

namespace controls_test {
namespace {

class ControlRows : public ControlsProject {};

TEST_F(ControlRows, EachRowMakesItsDocumentClass) {
    const std::pair<int, const char*> rows[] = {
        {5, "Ctl_Slider"}, {6, "Ctl_Text"}, {7, "Ctl_Combo"},      {33, "Ctl_PushButton"},
        {45, "CLED"},      {49, "Ctl_LED"}, {60, "Ctl_PeakMeter"}, {100, "Ctl_VoltMeter"}};
    for (const auto& [row, name] : rows) {
        SCOPED_TRACE(name);
        // Rows are addressed by position, which also reaches the class in row 45. A lookup by the
        // type id "LED Indicator" gives row 49's class instead.
        const std::unique_ptr<CDocOb> made = registry_.CreateEditorObjectAt(row);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetRuntimeClass().name(), name);
    }
    // The type id finds the later "LED Indicator" row.
    EXPECT_EQ(registry_.CreateEditorObject("LED Indicator")->GetRuntimeClass().name(), "Ctl_LED");
}

TEST_F(ControlRows, TheRetiredButtonKeepsItsValuesThroughASaveAndLoad) {
    Add("Patch Select", "Programs");
    auto* button = Add<Ctl_PushButton>("Button", "Old button");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->can_be_automated());
    button->SetProgramFloat(0, 10.0);
    button->SetProgramFloat(1, 0.0);
    button->SetProgramFloat(2, 5.0);
    ASSERT_TRUE(Build()) << failure_.message;  // its unit does nothing, and takes nothing
    Run(kBlock);
    // Written while the engine is built, through the current program, so it replaces slot 0's
    // 10.0.
    button->SetProgramFloat(-1, 3.0);
    Run(kBlock);
    Reload();
    auto* loaded = dynamic_cast<Ctl_PushButton*>(Titled("Old button"));
    ASSERT_NE(loaded, nullptr);
    // Slot 0 holds the late edit, and slots 1 and 2 hold what was set before the build. Running
    // the engine must not have written anything back into them.
    EXPECT_DOUBLE_EQ(loaded->GetProgramFloat(0), 3.0);
    EXPECT_DOUBLE_EQ(loaded->GetProgramFloat(1), 0.0);
    EXPECT_DOUBLE_EQ(loaded->GetProgramFloat(2), 5.0);
}

}  // namespace
}  // namespace controls_test
