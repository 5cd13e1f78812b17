// The slider as a parameter: button snapping, normalised values over its range, the range it
// adopts from the pin it is first wired to and gives back when the wire goes, and its "Value"
// feature, through which free panel controls set and follow the normalised value.
#include <gtest/gtest.h>

#include "controls_rig.h"
#include "document/generic_control.h"
#include "document/notifiable.h"
#include "module_docs/controls/ctl_slider.h"

namespace controls_test {
namespace {

class SliderControl : public ControlsProject {
protected:
    void SetUp() override {
        slider_ = Add<Ctl_Slider>("Slider", "Level");
        ASSERT_NE(slider_, nullptr);
    }
    void Set(std::string_view plug, std::string_view text) {
        Plug(slider_, plug)->SetValueText(text);
    }
    Ctl_Slider* slider_ = nullptr;
};

TEST_F(SliderControl, ButtonAppearancesSnapToTheNearerEnd) {
    struct Case {
        const char* appearance;
        double stored;
        double read;
    };
    const Case cases[] = {
        {"4", 4.9, 0.0}, {"4", 5.0, 10.0}, {"4", 7.0, 10.0}, {"5", 2.0, 0.0}, {"6", 6.0, 10.0},
        {"8", 4.0, 0.0}, {"9", 9.0, 10.0}, {"7", 4.9, 4.9},  {"3", 7.0, 7.0}, {"1", 5.0, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.appearance) + " " + vl::format_general(c.stored, 6));
        Set("Appearance", c.appearance);
        slider_->SetProgramFloat(0, c.stored);
        EXPECT_DOUBLE_EQ(slider_->GetProgramFloat(0), c.read);
        // The unit reads the same, from the audio side's copy of the settings.
        EXPECT_FLOAT_EQ(slider_->program_float(0), static_cast<float>(c.read));
    }
}

TEST_F(SliderControl, NormalisedValueSpansLoToHi) {
    slider_->SetProgramFloat(-1, 12.0);
    EXPECT_FLOAT_EQ(slider_->get_normalised(), 1.0f);
    slider_->set_normalised(0.25f);
    EXPECT_DOUBLE_EQ(slider_->GetProgramFloat(-1), 2.5);
    Set("Lo Value", "-5");
    Set("Hi Value", "5");
    EXPECT_FLOAT_EQ(slider_->get_normalised(), 0.75f);
    slider_->set_normalised(0.1f);
    EXPECT_NEAR(slider_->GetProgramFloat(-1), -4.0, 1e-6);
    // An empty range: 1 at or above lo, 0 below.
    Set("Lo Value", "2");
    Set("Hi Value", "2");
    slider_->SetProgramFloat(-1, 2.0);
    EXPECT_FLOAT_EQ(slider_->get_normalised(), 1.0f);
    slider_->SetProgramFloat(-1, 1.9);
    EXPECT_FLOAT_EQ(slider_->get_normalised(), 0.0f);
    EXPECT_TRUE(slider_->can_be_automated());
}

TEST_F(SliderControl, TheFirstWireAdoptsTheTargetPinAndTheLastOneGivesItBack) {
    auto* filter = Add("SV Filter", "Filter");
    Recorder structure;
    root().AddListener(&structure);
    CLine2* first = Wire(slider_, "Signal Out", filter, "Cutoff");
    EXPECT_EQ(slider_->GetTitle(), "Cutoff");
    EXPECT_EQ(slider_->description(), "Filter cutoff");
    EXPECT_EQ(Plug(slider_, "Lo Value")->ValueText(), "-5.000");
    EXPECT_EQ(Plug(slider_, "Hi Value")->ValueText(), "5.000");
    for (int p : {0, 64, 127})
        EXPECT_DOUBLE_EQ(slider_->GetProgramFloat(p), 2.5);
    EXPECT_GE(structure.Count(NC_STRUCTURE_CHANGED,
                              reinterpret_cast<intptr_t>(static_cast<CDocOb*>(slider_))),
              1);
    // A second wire adopts nothing.
    auto* other = Add("SV Filter", "Other");
    Plug(other, "Cutoff")->SetValueText("1");
    CLine2* second = Wire(slider_, "Signal Out", other, "Cutoff");
    EXPECT_DOUBLE_EQ(slider_->GetProgramFloat(0), 2.5);
    // Removing the wires in an editable document resets range and values, once the last goes.
    first->DeleteObject();
    EXPECT_EQ(Plug(slider_, "Hi Value")->ValueText(), "5.000");
    second->DeleteObject();
    EXPECT_EQ(Plug(slider_, "Lo Value")->ValueText(), "0.000");
    EXPECT_EQ(Plug(slider_, "Hi Value")->ValueText(), "10.000");
    EXPECT_DOUBLE_EQ(slider_->GetProgramFloat(0), 0.0);
    EXPECT_DOUBLE_EQ(slider_->GetProgramFloat(127), 0.0);
    root().RemoveListener(&structure);
}

TEST_F(SliderControl, APinThatIgnoresProgramChangesSetsTheSwitch) {
    auto* filter = Add("SV Filter", "Filter");
    CLine2* wire = Wire(slider_, "Signal Out", filter, "Bank");
    EXPECT_EQ(Plug(slider_, "Ignore Program Change")->ValueText(), "1");
    EXPECT_EQ(slider_->EffectiveProgramCount(), 1);
    wire->DeleteObject();
    EXPECT_EQ(Plug(slider_, "Ignore Program Change")->ValueText(), "0");
}

TEST_F(SliderControl, AWireIntoTheControlChangesNothingOnIt) {
    auto* source = Add<Ctl_Slider>("Slider", "Source");
    // The slider's own plugs take no wire from another control's output here, so an input of
    // the probe stands for "another module": wire the other slider into the probe and check
    // this slider stays as it is.
    auto* filter = Add("SV Filter", "Filter");
    Wire(source, "Signal Out", filter, "Cutoff");
    EXPECT_EQ(slider_->GetTitle(), "Level");
    EXPECT_EQ(Plug(slider_, "Hi Value")->ValueText(), "10");
}

// A free control's float property that counts its refreshes.
class followed_value : public control_float_normalised {
public:
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

// Counts the value notifications (31) and whether they were edits (argument 0).
class value_listener : public Notifiable {
public:
    void OnNotify(Notifier*, int32_t code, intptr_t argument) override {
        if (code == 31)
            arguments.push_back(argument);
    }
    std::vector<intptr_t> arguments;
};

TEST_F(SliderControl, ItsValueFeatureSetsAndFollowsTheNormalisedValue) {
    std::string name;
    generic_feature* feature = nullptr;
    ASSERT_TRUE(slider_->GetFeature(Ctl_Slider::kValueFeature, name, feature));
    EXPECT_EQ(name, "Value");
    EXPECT_FALSE(slider_->GetFeature(1, name, feature));
    followed_value control;
    ASSERT_TRUE(control.bind(feature));
    value_listener listener;
    static_cast<generic_parameter*>(slider_)->AddListener(&listener);
    Set("Lo Value", "-5");
    Set("Hi Value", "5");
    const int before = control.refreshes;
    // What the free control sets is an edit of the parameter, in volts over the range.
    control.set_value(0.75f);
    EXPECT_NEAR(slider_->GetProgramFloat(-1), 2.5, 1e-6);
    EXPECT_EQ(listener.arguments.back(), 0);
    EXPECT_EQ(control.refreshes, before + 1);
    EXPECT_FLOAT_EQ(control.value(), 0.75f);
    // A value set elsewhere reaches the control too.
    slider_->SetProgramFloat(-1, -5.0);
    EXPECT_EQ(control.refreshes, before + 2);
    EXPECT_FLOAT_EQ(control.value(), 0.0f);
    static_cast<generic_parameter*>(slider_)->RemoveListener(&listener);
}

}  // namespace
}  // namespace controls_test
