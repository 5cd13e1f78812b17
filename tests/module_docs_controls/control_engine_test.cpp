// Controls built into an engine: the unit starts at the current program's value, panel edits
// reach it at the next block, a program change recalls each program's value at its exact
// sample, values the unit takes from a controller come back to the document, and the list and
// text controls feed their units too. Also the controls as the published parameters that the
// host binding and the program chunk use.
#include <gtest/gtest.h>

#include <cstring>

#include "controls_rig.h"
#include "document/generic_control.h"
#include "module_docs/controls/ctl_combo.h"
#include "module_docs/controls/ctl_slider.h"
#include "module_docs/controls/ctl_text.h"
#include "modules/control/panel/ug_slider.h"
#include "modules/control/panel/ug_text_entry.h"
#include "modules/signal/math/ug_combobox.h"

namespace controls_test {
namespace {

using project_test::recorder_unit;

// Projects are built into an engine and run block by block, and the recorded samples and unit
// states are compared with the values in the document. Build() makes the units from the document
// as it stands, so values and the current program are set before it, and UnitOf is used only after
// it. Document edits show in a unit after the next Run; values a unit takes show in the document
// after refreshes_.Drain(). The ControlParameters tests build no engine and use the controls
// through generic_parameter and the root's chunks.
class ControlEngine : public ControlsProject {
protected:
    // Slider -> recorder, the slider's value kept per program.
    void MakeSliderProject() {
        // Gives each program its own slider value; the program change tests depend on it.
        Add("Patch Select", "Programs");
        slider_ = Add<Ctl_Slider>("Slider", "Level");
        recorder_ = Add("Audio Out", "Recorder");
        Wire(slider_, "Signal Out", recorder_, "In");
        for (int p = 0; p < 128; ++p)
            slider_->SetProgramFloat(p, 0.05 * p);  // volts: program p gives 0.005 p
    }
    // Finds the recorder's unit on each call, so it needs a successful Build(). The samples pile
    // up over all runs, which makes a sample time usable as an index.
    const std::vector<float>& Samples() { return UnitOf<recorder_unit>(recorder_)->samples_; }

    Ctl_Slider* slider_ = nullptr;
    CUG* recorder_ = nullptr;
};

TEST_F(ControlEngine, ASliderBuiltIntoAnEngineOutputsItsValue) {
    MakeSliderProject();
    root().SetCurrentProgram(20);  // 1 V
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock * 2);
    ASSERT_EQ(Samples().size(), static_cast<size_t>(kBlock * 2));
    // The very first sample is already at the value: 0.05 * 20 is 1 V, recorded as 0.1, with no
    // glide up from zero.
    EXPECT_FLOAT_EQ(Samples().front(), 0.1f);
    EXPECT_FLOAT_EQ(Samples().back(), 0.1f);
}

TEST_F(ControlEngine, AProgramChangeRecallsEachValueAtItsExactSample) {
    MakeSliderProject();
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock);
    auto* unit = UnitOf<ug_slider>(slider_);
    ASSERT_NE(unit, nullptr);
    // The 37 samples keep the change away from the block start, so a recall rounded to a block
    // would be noticed.
    const sample_time at = master_->Clock() + 37;
    unit->queue_program_change(at, 40);  // 2 V
    Run(kBlock * 2);
    const auto index = static_cast<size_t>(at);
    ASSERT_GT(Samples().size(), index + 1);
    // The sample before the change still has program 0's value, and the next is fully at program
    // 40's: 0.05 * 40 is 2 V, recorded as 0.2. A recall does not glide.
    EXPECT_FLOAT_EQ(Samples()[index - 1], 0.0f);
    EXPECT_FLOAT_EQ(Samples()[index], 0.2f);
    EXPECT_FLOAT_EQ(Samples()[index + 1], 0.2f);
    EXPECT_FLOAT_EQ(Samples().back(), 0.2f);
}

TEST_F(ControlEngine, AProgramChangeFromMidiThroughPatchSelectRecallsTheValues) {
    MakeSliderProject();
    auto* source = Add("MIDI In", "Source");
    Wire(source, "MIDI Out", Titled("Programs"), "MIDI In");
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock);
    auto* midi = UnitOf<project_test::midi_source_unit>(source);
    ASSERT_NE(midi, nullptr);
    const sample_time at = master_->Clock() + 21;
    // The low byte is the MIDI program change status on the first channel, the next byte the
    // program number. 0.05 * 60 is 3 V, recorded as 0.3.
    midi->ring_.push(at, 0xC0u + (60u << 8));  // program 60: 3 V
    midi->get_plug(0)->WakeDownstream();
    Run(kBlock * 2);
    const auto index = static_cast<size_t>(at);
    ASSERT_GT(Samples().size(), index);
    EXPECT_FLOAT_EQ(Samples()[index - 1], 0.0f);
    EXPECT_FLOAT_EQ(Samples().back(), 0.3f);
    // The selector spreads the change at its own clock: the slider jumps (no glide) no earlier
    // than the message and within the block after it.
    size_t first = 0;
    // An exact comparison is enough because the value jumps. The size test ends the search if 0.3
    // never appears.
    while (first < Samples().size() && Samples()[first] != 0.3f)
        ++first;
    EXPECT_GE(first, index);
    EXPECT_LE(first, index + kBlock);
    EXPECT_FLOAT_EQ(Samples()[first - 1], 0.0f);
}

TEST_F(ControlEngine, APanelEditReachesTheUnitAndGlidesToTheNewValue) {
    MakeSliderProject();
    Plug(slider_, "Appearance")->SetValueText("4");  // a button: moves within 4 samples
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock);
    // Program -1 stands for the current program, here 0.
    slider_->SetProgramFloat(-1, 10.0);
    Run(kBlock);
    EXPECT_FLOAT_EQ(Samples()[kBlock - 1], 0.0f);
    // The edit takes effect from sample kBlock on, so four samples later the move must be over: 10
    // V is recorded as 1.0.
    EXPECT_FLOAT_EQ(Samples()[kBlock + 4], 1.0f);
    EXPECT_FLOAT_EQ(Samples().back(), 1.0f);
    // A value between the ends goes out as the nearer end.
    slider_->SetProgramFloat(-1, 4.0);
    // 4.0 lies below the middle of the 0 to 10 range, so the button goes to its low end.
    Run(kBlock);
    EXPECT_FLOAT_EQ(Samples().back(), 0.0f);
}

TEST_F(ControlEngine, AValueTheUnitTakesComesBackToTheDocument) {
    MakeSliderProject();
    root().SetCurrentProgram(3);
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock);
    Recorder heard;
    static_cast<generic_parameter*>(slider_)->AddListener(&heard);
    auto* unit = UnitOf<ug_slider>(slider_);
    ASSERT_TRUE(unit->set_normalised(0.75f));  // a mapped controller or the host
    // The unit does not write to the document itself; the value waits until the refreshes are
    // drained.
    EXPECT_EQ(refreshes_.Drain(), 1u);
    // 0.75 of the 0 to 10 range is 7.5, stored in the current program 3. Program 4 keeps its 0.05
    // * 4.
    EXPECT_DOUBLE_EQ(slider_->GetProgramFloat(3), 7.5);
    EXPECT_DOUBLE_EQ(slider_->GetProgramFloat(4), 0.2);
    // Listeners hear it as a program change and not as an edit, so they can tell it from a change
    // made on the panel.
    EXPECT_EQ(heard.Count(NC_VALUE_CHANGED, NC_VALUE_BY_PROGRAM_CHANGE), 1);
    EXPECT_EQ(heard.Count(NC_VALUE_CHANGED, NC_VALUE_BY_EDIT), 0);
    // The listener is a local and the slider outlives it, so it has to be taken off before the
    // test returns.
    static_cast<generic_parameter*>(slider_)->RemoveListener(&heard);
}

// A free panel control's float property bound to the slider's "Value".
class bound_value : public control_float_normalised {
public:
    // Records each refresh, so a test sees both how often the control was told and with which
    // value.
    void refresh() override { shown.push_back(value()); }
    std::vector<float> shown;
};

TEST_F(ControlEngine, AValueTheUnitTakesReachesTheFreeControlsBoundToTheSlider) {
    MakeSliderProject();
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock);
    std::string name;
    generic_feature* feature = nullptr;
    ASSERT_TRUE(slider_->GetFeature(Ctl_Slider::kValueFeature, name, feature));
    bound_value control;
    ASSERT_TRUE(control.bind(feature));
    ASSERT_TRUE(UnitOf<ug_slider>(slider_)->set_normalised(0.25f));
    // Neither binding nor the unit's new value refreshes the control directly; that happens in
    // Drain(). What arrives is the normalised 0.25, not 2.5.
    EXPECT_TRUE(control.shown.empty());
    EXPECT_EQ(refreshes_.Drain(), 1u);
    EXPECT_EQ(control.shown, (std::vector<float>{0.25f}));
}

TEST_F(ControlEngine, ListAndTextControlsFeedTheirUnits) {
    Add("Patch Select", "Programs");
    auto* list = Add<Ctl_Combo>("List Entry", "Choose");
    auto* text = Add<Ctl_Text>("Text Entry", "Words");
    auto* probe = Add("SV Filter", "Probe");
    Wire(list, "Choice", probe, "Wave");
    Wire(text, "Text Out", probe, "Text");
    // The two programs differ in both controls, so a change that does not arrive cannot pass
    // unnoticed.
    list->SetProgramInt(0, 2);
    list->SetProgramInt(1, 0);
    text->SetProgramText(0, "first");
    text->SetProgramText(1, "second");
    ASSERT_TRUE(Build()) << failure_.message;
    Run(kBlock);
    auto* choice = UnitOf<ug_combobox>(list);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->lowest(), 0);
    // The range comes from the "Wave" plug the list is wired to: three choices, 0 to 2.
    EXPECT_EQ(choice->highest(), 2);
    EXPECT_EQ(choice->current(), 2);
    EXPECT_EQ(UnitOf<probe_unit>(probe)->wave_, 2);
    EXPECT_EQ(UnitOf<ug_text_entry>(text)->text(), "first");
    EXPECT_EQ(UnitOf<probe_unit>(probe)->text_, "first");
    // A program change reaches both.
    choice->queue_program_change(master_->Clock() + 1, 1);
    // Each unit gets its own change, one sample into the block, without passing through Patch
    // Select.
    UnitOf<ug_text_entry>(text)->queue_program_change(master_->Clock() + 1, 1);
    Run(kBlock);
    EXPECT_EQ(choice->current(), 0);
    EXPECT_EQ(UnitOf<probe_unit>(probe)->wave_, 0);
    EXPECT_EQ(UnitOf<probe_unit>(probe)->text_, "second");
    // A panel edit too.
    text->SetProgramText(-1, "edited");
    Run(kBlock);
    EXPECT_EQ(UnitOf<probe_unit>(probe)->text_, "edited");
}

TEST_F(ControlEngine, AFileNameFromATextControlIsThereWhenTheEngineOpensItsUnits) {
    // The probe is added first, so it opens before the control's unit.
    auto* probe = Add("SV Filter", "Recorder");
    Add("Patch Select", "Programs");
    auto* text = Add<Ctl_Text>("Text Entry", "Take");
    Wire(text, "Text Out", probe, "File");
    text->SetProgramText(0, "take one");
    text->SetProgramText(3, "take four");
    // Program 3 rather than 0, so that "take four" proves the current program's text was used and
    // not simply the first one.
    root().SetCurrentProgram(3);
    ASSERT_TRUE(Build()) << failure_.message;
    // Read before any Run: the text must have reached the probe during Build(), before the
    // control's own unit opened.
    EXPECT_EQ(UnitOf<probe_unit>(probe)->file_at_open_, "take four");
    Run(kBlock);
    EXPECT_EQ(UnitOf<probe_unit>(probe)->file_, "take four");
}

class ControlParameters : public ControlsProject {};

TEST_F(ControlParameters, SlidersAndListsArePublishedFirstAsAutomatableParameters) {
    Add("Patch Select", "Programs");
    // The titles and the order of adding are chosen against the expected result: the text has the
    // first title and is added first, yet it comes after the two automatable controls, and "M
    // list" precedes "Z slider" although it was added later.
    auto* text = Add<Ctl_Text>("Text Entry", "A text");
    auto* slider = Add<Ctl_Slider>("Slider", "Z slider");
    auto* list = Add<Ctl_Combo>("List Entry", "M list");
    const std::vector<generic_parameter*> published = root().CollectParameters();
    ASSERT_GE(published.size(), 3u);
    EXPECT_EQ(published[0], static_cast<generic_parameter*>(list));
    EXPECT_EQ(published[1], static_cast<generic_parameter*>(slider));
    EXPECT_NE(std::find(published.begin(), published.end(), static_cast<generic_parameter*>(text)),
              published.end());
    EXPECT_FALSE(text->can_be_automated());
}

TEST_F(ControlParameters, TheProgramChunkCarriesEachControlsValues) {
    Add("Patch Select", "Programs");
    auto* slider = Add<Ctl_Slider>("Slider", "Cutoff");
    auto* text = Add<Ctl_Text>("Text Entry", "Words");
    for (int p = 0; p < 128; ++p) {
        // Repeats every 20 programs to stay within the slider's range: 0 to 9.5, with program 127
        // at 0.5 * 7, or 3.5.
        slider->SetProgramFloat(p, 0.5 * (p % 20));
        text->SetProgramText(p, "t" + vl::format_int(p));
    }
    root().SetCurrentProgram(6);
    void* data = nullptr;
    const int32_t size = root().GetChunk(&data, false);
    ASSERT_GT(size, 0);
    // Copied at once, because GetChunk only hands out a pointer and the root is changed before the
    // bytes are used.
    const std::vector<uint8_t> bank(static_cast<uint8_t*>(data),
                                    static_cast<uint8_t*>(data) + size);
    // All programs are overwritten, so the values found afterwards can only come from the chunk.
    for (int p = 0; p < 128; ++p) {
        slider->SetProgramFloat(p, 0.0);
        text->SetProgramText(p, "");
    }
    ASSERT_EQ(root().SetChunk(bank.data(), static_cast<int32_t>(bank.size()), false), 1);
    for (int p : {0, 6, 19, 127}) {
        SCOPED_TRACE(p);
        EXPECT_DOUBLE_EQ(slider->GetProgramFloat(p), 0.5 * (p % 20));
        EXPECT_EQ(text->FormatProgramValue(p), "t" + vl::format_int(p));
    }
    // One program: the current one only.
    const int32_t one = root().GetChunk(&data, true);
    ASSERT_GT(one, 0);
    const std::vector<uint8_t> program(static_cast<uint8_t*>(data),
                                       static_cast<uint8_t*>(data) + one);
    // Both programs are changed after the chunk was taken. Program 6 must return to 0.5 * 6, or
    // 3.0, while program 7 keeps its 9.5.
    slider->SetProgramFloat(6, 9.5);
    slider->SetProgramFloat(7, 9.5);
    ASSERT_EQ(root().SetChunk(program.data(), static_cast<int32_t>(program.size()), true), 1);
    EXPECT_DOUBLE_EQ(slider->GetProgramFloat(6), 3.0);
    EXPECT_DOUBLE_EQ(slider->GetProgramFloat(7), 9.5);
}

TEST_F(ControlParameters, HostValuesWithoutAnEngineSetTheParameterAtOnce) {
    auto* slider = Add<Ctl_Slider>("Slider", "Cutoff");
    generic_parameter& parameter = *slider;
    Recorder heard;
    parameter.AddListener(&heard);
    parameter.set_normalised(0.3f);
    // Needs a tolerance: 0.3f is not exactly 0.3, and the difference shows once it is scaled to a
    // double.
    EXPECT_NEAR(slider->GetProgramFloat(-1), 3.0, 1e-6);
    EXPECT_FLOAT_EQ(parameter.get_normalised(), 0.3f);
    EXPECT_EQ(parameter.get_display_text(), "3.00");
    // Without an engine the value goes straight into the document and counts as an edit, with no
    // Drain() needed.
    EXPECT_EQ(heard.Count(NC_VALUE_CHANGED, NC_VALUE_BY_EDIT), 1);
    parameter.RemoveListener(&heard);
}

}  // namespace
}  // namespace controls_test
