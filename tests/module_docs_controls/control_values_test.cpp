// The value a panel control keeps per program: slots, program addressing, "Ignore Program
// Change", notifications, text conversion and readout format, copying ranges, control ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls_rig.h"
#include "module_docs/controls/ctl_combo.h"
#include "module_docs/controls/ctl_slider.h"
#include "module_docs/controls/ctl_text.h"
#include "module_docs/controls/level_displays.h"

namespace controls_test {
namespace {

// Exercises the value store of slider, list, text and display controls inside a headless project.
// Tests add controls to the root container, write program slots by index, and read them back as
// text, double, int or the float that the audio side uses. The index -1 stands for the control's
// current program, which follows the container's program unless the control ignores program
// changes. Switching programs therefore changes which slot is shown and leaves the stored slots as
// they were. Edits and program changes reach listeners as notifications with different arguments,
// which a Recorder counts.
class ControlValues : public ControlsProject {};

TEST_F(ControlValues, EachProgramKeepsItsOwnValueAndTheCurrentOneIsShown) {
    auto* slider = Add<Ctl_Slider>("Slider", "Cutoff");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->ProgramCount(), 128);
    EXPECT_EQ(slider->EffectiveProgramCount(), 128);
    EXPECT_TRUE(slider->is_per_program());
    // Program 0 is current at the start, so this write to slot 3 is stored but not shown: get_text
    // below still gives slot 0's 1.50.
    slider->SetProgramFloat(3, 7.25);
    slider->SetProgramFloat(0, 1.5);
    EXPECT_EQ(slider->get_text(), "1.50");
    root().SetCurrentProgram(3);
    EXPECT_EQ(slider->CurrentProgram(), 3);
    EXPECT_EQ(slider->get_text(), "7.25");
    EXPECT_DOUBLE_EQ(slider->GetProgramFloat(-1), 7.25);
    // Text goes to the current program's slot alone: slot 3 changes from 7.25 to 4 while slot 0
    // keeps 1.5.
    slider->set_text("4");
    EXPECT_DOUBLE_EQ(slider->GetProgramFloat(3), 4.0);
    EXPECT_DOUBLE_EQ(slider->GetProgramFloat(0), 1.5);
    // Audio-thread reads resolve the same way and never leave the slots.
    EXPECT_FLOAT_EQ(slider->program_float(-1), 4.0f);
    EXPECT_FLOAT_EQ(slider->program_float(0), 1.5f);
    // 500 lies past the 128 slots and reads slot 0, hence 1.5 and not the current program's 4.0.
    EXPECT_FLOAT_EQ(slider->program_float(500), 1.5f);
}

TEST_F(ControlValues, IgnoringProgramChangesSharesSlotZeroInEveryProgram) {
    auto* slider = Add<Ctl_Slider>("Slider", "Level");
    slider->SetProgramFloat(0, 2.0);
    // This value is written before the option is turned on, so that the end of the test can show
    // it was hidden and not erased.
    slider->SetProgramFloat(5, 9.0);
    Plug(slider, "Ignore Program Change")->SetValueText("1");
    EXPECT_EQ(slider->EffectiveProgramCount(), 1);
    EXPECT_FALSE(slider->is_per_program());
    // The container moves to program 5, but the control stays on slot 0 while the option is on.
    root().SetCurrentProgram(5);
    EXPECT_EQ(slider->CurrentProgram(), 0);
    EXPECT_EQ(slider->get_text(), "2.00");
    EXPECT_FLOAT_EQ(slider->program_float(-1), 2.0f);
    EXPECT_FLOAT_EQ(slider->program_float(5), 2.0f);
    // Back to per program: all 128 slots show again.
    Plug(slider, "Ignore Program Change")->SetValueText("0");
    // The container is still at program 5, so turning the option off shows that slot's 9.00 with
    // no further program change.
    EXPECT_EQ(slider->get_text(), "9.00");
    EXPECT_FLOAT_EQ(slider->program_float(-1), 9.0f);
}

TEST_F(ControlValues, SettingTheSameValueTwiceNotifiesOnce) {
    auto* slider = Add<Ctl_Slider>("Slider", "Level");
    Recorder listener;
    static_cast<generic_parameter*>(slider)->AddListener(&listener);
    // Drops whatever setting up the project logged, so that the "modified" count below covers only
    // the two writes.
    document_.events.clear();
    slider->SetProgramFloat(-1, 3.0);
    // The slot already holds 3.0, so this write tells neither the listener nor the document.
    slider->SetProgramFloat(-1, 3.0);
    EXPECT_EQ(listener.Count(NC_VALUE_CHANGED, NC_VALUE_BY_EDIT), 1);
    EXPECT_EQ(std::count(document_.events.begin(), document_.events.end(), "modified"), 1);
    // A slot that is not the current program changes quietly.
    slider->SetProgramFloat(7, 1.0);
    EXPECT_EQ(listener.Count(NC_VALUE_CHANGED, NC_VALUE_BY_EDIT), 1);
    // A program change tells the widgets, as a change that is only shown.
    root().SetCurrentProgram(7);
    // Slot 0 holds 3.0 and slot 7 holds 1.0, so the shown value changes although nothing was
    // edited. The separate argument lets a listener tell this from an edit.
    EXPECT_EQ(listener.Count(NC_VALUE_CHANGED, NC_VALUE_BY_PROGRAM_CHANGE), 1);
    // The Recorder is a local that dies before the fixture's slider, so it is detached here and
    // the slider is not left holding its address.
    static_cast<generic_parameter*>(slider)->RemoveListener(&listener);
}

TEST_F(ControlValues, NumbersFormatByTheReadoutRule) {
    struct Case {
        double value;
        const char* text;
    };
    // Larger values get fewer decimals: 0.5 has three, 12.25 two and 150 one. The sign counts, so
    // -3.0 is treated like a small value and gets three, where a positive 2.0 reads 2.00. The
    // decimals are chosen before rounding: 99.999 still gets two and comes out as 100.00, not
    // 100.0.
    const Case cases[] = {{0.5, "0.500"},   {12.25, "12.25"}, {150.0, "150.0"},
                          {-3.0, "-3.000"}, {0.1, "0.100"},   {99.999, "100.00"}};
    auto* slider = Add<Ctl_Slider>("Slider");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        slider->SetProgramFloat(0, c.value);
        EXPECT_EQ(slider->FormatProgramValue(0), c.text);
        // The free function is held to the same strings, so the control's text and the shared
        // readout rule cannot drift apart.
        EXPECT_EQ(format_readout(c.value), c.text);
    }
    // Out-of-range indices show slot 0.
    EXPECT_EQ(slider->FormatProgramValue(128), slider->FormatProgramValue(0));
}

TEST_F(ControlValues, TextIsReadByDataType) {
    auto* list = Add<Ctl_Combo>("List Entry");
    auto* text = Add<Ctl_Text>("Text Entry");
    auto* slider = Add<Ctl_Slider>("Slider");
    // Each control takes any text and reads it by its own data type: the list as an integer, the
    // slider as a double, the text entry unchanged. Text that is no number counts as 0 and raises
    // no error, as "seven" and "nonsense" show below.
    list->SetProgramText(2, "7");
    list->SetProgramText(3, "seven");
    text->SetProgramText(2, "hello, world");
    slider->SetProgramText(2, "nonsense");
    slider->SetProgramText(4, "2.5");
    EXPECT_EQ(list->GetProgramInt(2), 7);
    EXPECT_EQ(list->GetProgramInt(3), 0);
    EXPECT_EQ(list->FormatProgramValue(2), "7");
    EXPECT_EQ(text->FormatProgramValue(2), "hello, world");
    EXPECT_EQ(text->FormatProgramValue(1), "");
    EXPECT_DOUBLE_EQ(slider->GetProgramFloat(2), 0.0);
    EXPECT_DOUBLE_EQ(slider->GetProgramFloat(4), 2.5);
    // An index beyond the slots is ignored.
    text->SetProgramText(128, "lost");
    // Slot 0 is the one to check, because reads beyond the slots fall back to it. A write beyond
    // them must not.
    EXPECT_EQ(text->FormatProgramValue(0), "");
    // The text unit's read assigns into the text it reserved.
    std::string out;
    out.reserve(64);
    text->program_text(2, out);
    EXPECT_EQ(out, "hello, world");
    // The same string is used again, so the call has to replace the old contents rather than
    // append. Numbers arrive here in readout format, 2.5 as "2.50".
    slider->program_text(4, out);
    EXPECT_EQ(out, "2.50");
}

TEST_F(ControlValues, CopyProgramRangeCopiesTheSourceAndClampsTheRange) {
    auto* text = Add<Ctl_Text>("Text Entry");
    Recorder listener;
    static_cast<generic_parameter*>(text)->AddListener(&listener);
    text->SetProgramText(4, "four");
    text->CopyProgramRange(4, -3, 2);  // programs 0 to 2, the current one among them
    for (int p : {0, 1, 2})
        EXPECT_EQ(text->FormatProgramValue(p), "four");
    EXPECT_EQ(text->FormatProgramValue(3), "");
    // Three slots changed, but only slot 0 is the current program, so the listener hears one edit.
    // The earlier write to slot 4 was quiet for the same reason.
    EXPECT_EQ(listener.Count(NC_VALUE_CHANGED, NC_VALUE_BY_EDIT), 1);
    text->CopyProgramRange(4, 120, 999);
    EXPECT_EQ(text->FormatProgramValue(127), "four");
    // A bad source changes nothing.
    text->CopyProgramRange(128, 0, 127);
    text->CopyProgramRange(-1, 0, 127);
    // Slot 5 lies outside both earlier copies, so a copy from a bad source would show here. As a
    // source, -1 does not mean the current program: if it did, slot 0's "four" would have been
    // copied.
    EXPECT_EQ(text->FormatProgramValue(5), "");
    static_cast<generic_parameter*>(text)->RemoveListener(&listener);
}

TEST_F(ControlValues, TheContainerCopiesTheCurrentProgramIntoARange) {
    auto* slider = Add<Ctl_Slider>("Slider");
    root().SetCurrentProgram(2);
    slider->SetProgramFloat(-1, 6.5);
    // The source is the container's current program, 2. Both ends of the range are included, so
    // 10, 11 and 12 receive 6.5 and 13 keeps its 0.0.
    root().CopyProgramRange(10, 12);
    for (int p : {10, 11, 12})
        EXPECT_DOUBLE_EQ(slider->GetProgramFloat(p), 6.5);
    EXPECT_DOUBLE_EQ(slider->GetProgramFloat(13), 0.0);
}

TEST_F(ControlValues, ControlIdsAreUniqueInAContainer) {
    auto* a = Add<Ctl_Slider>("Slider", "A");
    auto* b = Add<Ctl_Slider>("Slider", "B");
    auto* c = Add<Ctl_Combo>("List Entry", "C");
    EXPECT_EQ(a->control_id(), 1);  // no id wanted: one above the highest (none: 0)
    EXPECT_EQ(b->control_id(), 2);
    // Sliders and lists share one numbering within the container.
    EXPECT_EQ(c->control_id(), 3);
    // A wanted id that is free is kept, a taken one gives highest + 1.
    auto free_one = std::make_unique<Ctl_Slider>(registry_.TypeAtPosition(5));
    // The wanted id has to be set before AddChild, which settles the final id. The control is then
    // reached through AddChild's result, since the unique_ptr has been moved from.
    free_one->SetControlId(40);
    auto* d = dynamic_cast<Ctl_Slider*>(root().AddChild(std::move(free_one)));
    EXPECT_EQ(d->control_id(), 40);
    auto taken = std::make_unique<Ctl_Slider>(registry_.TypeAtPosition(5));
    taken->SetControlId(2);
    auto* e = dynamic_cast<Ctl_Slider*>(root().AddChild(std::move(taken)));
    // The highest id is now 40, so the clash on 2 gives 41. The gap between 3 and 40 is not
    // filled.
    EXPECT_EQ(e->control_id(), 41);
    // Ids survive a save and load.
    Reload();
    std::vector<int> ids;
    // The controls are found again by title because the loaded project has objects of its own.
    for (const char* title : {"A", "B", "C"})
        ids.push_back(dynamic_cast<CControl*>(Titled(title))->control_id());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
}

TEST_F(ControlValues, MidiControllerAndNrpnLiveInThePlugs) {
    auto* slider = Add<Ctl_Slider>("Slider");
    Recorder listener;
    static_cast<generic_parameter*>(slider)->AddListener(&listener);
    EXPECT_EQ(slider->midi_controller_id(), -1);
    slider->set_midi_controller_id(7);
    slider->set_midi_nrpn(300);
    // The setters' numbers are readable as text in the plugs, and the getters return the same
    // values.
    EXPECT_EQ(Plug(slider, "MIDI Controller ID")->ValueText(), "7");
    EXPECT_EQ(Plug(slider, "MIDI NRPN")->ValueText(), "300");
    EXPECT_EQ(slider->midi_controller_id(), 7);
    EXPECT_EQ(slider->midi_nrpn(), 300);
    EXPECT_GE(listener.Count(NC_MIDI_CONTROLLER, 0), 1);
    EXPECT_GE(listener.Count(NC_NRPN, 0), 1);
    static_cast<generic_parameter*>(slider)->RemoveListener(&listener);
}

TEST_F(ControlValues, HintTitleAndRectangle) {
    auto* slider = Add<Ctl_Slider>("Slider");
    generic_parameter* hint = slider->FindParameter("Hint");
    ASSERT_NE(hint, nullptr);
    // The hint is edited as a parameter of its own, and the control's description gives the same
    // text.
    hint->set_text("Turn me");
    EXPECT_EQ(slider->description(), "Turn me");
    EXPECT_EQ(hint->get_text(), "Turn me");
    slider->set_name("Drive");
    EXPECT_EQ(slider->GetTitle(), "Drive");
    EXPECT_EQ(slider->get_name(), "Drive");
    EXPECT_EQ(slider->GetRect(CControl::kPanelView), (DocRect{0, 0, 10, 10}));
    slider->SetRect(CControl::kPanelView, DocRect{5, 6, 105, 56});
    EXPECT_EQ(slider->GetRect(CControl::kPanelView), (DocRect{5, 6, 105, 56}));
    EXPECT_TRUE(slider->is_exposed());
    EXPECT_TRUE(slider->is_editable());
    EXPECT_EQ(slider->datatype(), DT_DOUBLE);
}

TEST_F(ControlValues, DisplaysKeepOneSlotAndTakeNoValueFromTheDocument) {
    auto* led = Add<Ctl_LED>("LED Indicator");
    auto* volts = Add<Ctl_VoltMeter>("Volt Meter");
    ASSERT_NE(led, nullptr);
    ASSERT_NE(volts, nullptr);
    EXPECT_EQ(led->ProgramCount(), 1);
    EXPECT_EQ(volts->ProgramCount(), 1);
    EXPECT_FALSE(led->is_per_program());
    // No engine has been built, so no level has been reported and both displays read zero.
    EXPECT_FLOAT_EQ(led->get_normalised(), 0.0f);
    EXPECT_EQ(volts->get_text(), "0.000");
}

}  // namespace
}  // namespace controls_test
