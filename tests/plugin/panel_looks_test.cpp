// The panel looks the controls build: the slider's widget for each "Appearance" (the skin
// picture, latching for the toggles), its title unless "Show Title On Panel" is "0", the LED's
// and peak meter's read-only pictures and the volt meter's black label, and a control's tooltip
// of hint and value.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/module_registry.h"
#include "gui/controls/bitmap_control.h"
#include "gui/panel/group.h"
#include "gui/panel/module_title.h"
#include "gui/panel/module_visual.h"
#include "gui/panel/panel_visuals.h"
#include "gui/panel/text_label.h"
#include "module_docs/controls/control_base.h"
#include "plugin/document_project_services.h"

namespace {

class PanelLooks : public ::testing::Test {
protected:
    void SetUp() override { PanelVisuals::Install(); }
    void TearDown() override { PanelVisuals::Uninstall(); }
    CControl& make(const char* type) {
        CDocOb* made = container.AddChild(services.Registry().CreateEditorObject(type));
        return *dynamic_cast<CControl*>(made);
    }
    // The items the module's frame shows, in their rows.
    std::vector<CVisualOb*> items_of(CUG& module) {
        frame = std::make_unique<Ctl_Wnd>(module, CControl::kPanelView);
        frame->Open();
        return *frame->InnerGroup()->Children();
    }

    DocumentProjectServices services{"", ""};
    CContainer container;
    std::unique_ptr<Ctl_Wnd> frame;
};

TEST_F(PanelLooks, EachSliderAppearanceShowsItsSkinPicture) {
    struct Case {
        const char* appearance;
        const char* image;  // none: no bitmap control
        bool latching;
    };
    const Case cases[] = {
        {"-1", nullptr, false},      {"0", nullptr, false},    {"1", "vslider_med", false},
        {"2", "hslider_med", false}, {"3", "knob_med", false}, {"4", "button", false},
        {"5", "button", true},       {"6", nullptr, false},    {"7", "knob_sm", false},
        {"8", "button_sm", false},   {"9", "button_sm", true}, {"10", nullptr, false},
    };
    CControl& slider = make("Slider");
    slider.SetTitle("Cutoff");
    for (const Case& c : cases) {
        slider.FindPlug("Appearance")->SetValueText(c.appearance);
        const std::vector<CVisualOb*> items = items_of(slider);
        ASSERT_FALSE(items.empty()) << c.appearance;
        auto* title = dynamic_cast<CUGWndTitle*>(items.front());
        ASSERT_NE(title, nullptr) << c.appearance;
        EXPECT_EQ(title->Text(), "Cutoff");
        CMyBmpCtrl* knob = nullptr;
        for (CVisualOb* item : items)
            if (auto* found = dynamic_cast<CMyBmpCtrl*>(item))
                knob = found;
        if (c.image == nullptr) {
            // The window widgets (plain slider, push button) and the readout are not made by
            // the panel's bitmap side.
            EXPECT_EQ(knob, nullptr) << c.appearance;
            EXPECT_EQ(items.size(), 1u) << c.appearance;
            continue;
        }
        ASSERT_NE(knob, nullptr) << c.appearance;
        EXPECT_EQ(knob->ImageName(), c.image);
        EXPECT_EQ(knob->Latching(), c.latching) << c.appearance;
        EXPECT_EQ(items.size(), 2u);
    }
}

TEST_F(PanelLooks, AHiddenTitleLeavesABlankLabel) {
    CControl& slider = make("Slider");
    slider.FindPlug("Show Title On Panel")->SetValueText("0");
    slider.FindPlug("Appearance")->SetValueText("-1");
    slider.FindPlug("Show Readout")->SetValueText("0");
    const std::vector<CVisualOb*> items = items_of(slider);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(dynamic_cast<CUGWndTitle*>(items.front()), nullptr);
    auto* blank = dynamic_cast<CMyTextLabel*>(items.front());
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->Text(), "   ");
}

TEST_F(PanelLooks, MetersShowReadOnlyPicturesAndTheVoltMeterABlackLabel) {
    struct Case {
        const char* type;
        const char* image;
    };
    for (const Case c : {Case{"LED Indicator", "led"}, Case{"Peak Meter", "bar_graph1"}}) {
        const std::vector<CVisualOb*> items = items_of(make(c.type));
        ASSERT_EQ(items.size(), 2u);
        auto* picture = dynamic_cast<CMyBmpCtrl*>(items.back());
        ASSERT_NE(picture, nullptr) << c.type;
        EXPECT_EQ(picture->ImageName(), c.image);
        EXPECT_TRUE(picture->HasFlags(VF_READ_ONLY));
        EXPECT_TRUE(picture->HasFlags(VF_REPAINT_AT_ONCE));
    }
    CControl& meter = make("Volt Meter");
    const std::vector<CVisualOb*> items = items_of(meter);
    ASSERT_EQ(items.size(), 2u);
    auto* label = dynamic_cast<CMyTextLabel*>(items.back());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->WatchedParameter(), static_cast<generic_parameter*>(&meter));
    EXPECT_EQ(label->BackColour(), 0u);
    EXPECT_FALSE(label->Style() & vl::gui::label_style::transparent);
    EXPECT_EQ(label->Text(), "0.000");
}

TEST_F(PanelLooks, AControlsTooltipIsItsHintAndValue) {
    CControl& slider = make("Slider");
    slider.SetProgramFloat(-1, 2.5);
    items_of(slider);
    EXPECT_EQ(frame->GetTooltipText(), "2.50");
    slider.FindParameter("Hint")->set_text("Cutoff of the filter");
    EXPECT_EQ(frame->GetTooltipText(), "Cutoff of the filter : 2.50");
}

}  // namespace
