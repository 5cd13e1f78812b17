// The panel looks the controls build: the slider's widget for each "Appearance" (the skin
// picture, latching for the toggles, or a window slider or button) and its readout, its title
// unless "Show Title On Panel" is "0", the LED's and peak meter's read-only pictures and the volt
// meter's black label, and a control's tooltip of hint and value.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/module_registry.h"
#include "engine/plug_types.h"
#include "gui/controls/bitmap_control.h"
#include "gui/gui_view_factory.h"
#include "gui/panel/group.h"
#include "gui/panel/module_title.h"
#include "gui/panel/module_visual.h"
#include "gui/panel/text_label.h"
#include "gui/widgets/my_button.h"
#include "gui/widgets/my_edit.h"
#include "gui/widgets/my_slider_ctrl.h"
#include "module_docs/controls/control_base.h"
#include "plugin/document_project_services.h"

namespace {

// Builds one module at a time from the registry, opens a real panel frame on it and inspects the
// items that frame lays out, with no plug-in, skin or editor window involved. The GUI view factory
// is installed for the length of each test, so it is in place before a frame opens. A test makes a
// control, sets its plugs as text, and only then asks for the items, since the look is read from a
// newly opened frame. The control stays in the shared container while the frame is replaced on
// each request.
class PanelLooks : public ::testing::Test {
protected:
    void SetUp() override { GuiViewFactory::Install(); }
    void TearDown() override { GuiViewFactory::Uninstall(); }
    // The type has to be a name the registry creates as a CControl, because the cast result is
    // dereferenced unchecked. Each call adds another child to the same container, so the returned
    // reference stays usable after later calls.
    CControl& make(const char* type) {
        CDocOb* made = container.AddChild(services.Registry().CreateEditorObject(type));
        return *dynamic_cast<CControl*>(made);
    }
    // The items the module's frame shows, in their rows.
    std::vector<CVisualOb*> items_of(CUG& module) {
        // Replacing the frame destroys the one from the previous call, so item pointers taken
        // earlier must not be used after this. The returned vector is a copy of the list, not of
        // the items.
        frame = std::make_unique<Ctl_Wnd>(module, CControl::kPanelView);
        frame->Open();
        return *frame->InnerGroup()->Children();
    }

    DocumentProjectServices services{"", ""};
    CContainer container;
    // Declared last, so it is destroyed first, before the container and the services behind the
    // module it shows.
    std::unique_ptr<Ctl_Wnd> frame;
};

TEST_F(PanelLooks, EachSliderAppearanceShowsItsWidgetAndAFiveDigitReadout) {
    enum class Widget { none, picture, slider, button };
    struct Case {
        const char* appearance;
        Widget widget;
        const char* image;  // of a picture
        bool latching;
    };
    // Rows 4 and 5 share a picture and differ only in latching, as do 8 and 9, so the image name
    // alone would not tell them apart.
    const Case cases[] = {
        {"-1", Widget::none, nullptr, false},         {"0", Widget::slider, nullptr, false},
        {"1", Widget::picture, "vslider_med", false}, {"2", Widget::picture, "hslider_med", false},
        {"3", Widget::picture, "knob_med", false},    {"4", Widget::picture, "button", false},
        {"5", Widget::picture, "button", true},       {"6", Widget::button, nullptr, false},
        {"7", Widget::picture, "knob_sm", false},     {"8", Widget::picture, "button_sm", false},
        {"9", Widget::picture, "button_sm", true},    {"10", Widget::none, nullptr, false},
    };
    CControl& slider = make("Slider");
    slider.SetTitle("Cutoff");
    for (const Case& c : cases) {
        // The same slider serves every row. Its plug is set before the frame is rebuilt, so each
        // row sees only its own appearance.
        slider.FindPlug("Appearance")->SetValueText(c.appearance);
        const std::vector<CVisualOb*> items = items_of(slider);
        // Title and readout make two; a widget between them makes three. "-1" gives title,
        // readout; "3" gives title, knob, readout.
        const size_t expected = c.widget == Widget::none ? 2u : 3u;
        ASSERT_EQ(items.size(), expected) << c.appearance;
        auto* title = dynamic_cast<CUGWndTitle*>(items.front());
        ASSERT_NE(title, nullptr) << c.appearance;
        EXPECT_EQ(title->Text(), "Cutoff");
        // The readout comes last, also where the appearance shows no widget.
        auto* readout = dynamic_cast<CMyEdit*>(items.back());
        ASSERT_NE(readout, nullptr) << c.appearance;
        // The control is itself the parameter its widgets edit; the cast gives both sides of the
        // comparison the same pointer type.
        EXPECT_EQ(readout->parameter(), static_cast<generic_parameter*>(&slider));
        EXPECT_NE(readout->Kind(), DT_TEXT);
        // A reference edit of the same kind, set to five characters, supplies the expected size,
        // so no pixel counts are written here.
        CMyEdit five_wide(readout->Kind());
        five_wide.SetWidthInChars(5);
        EXPECT_EQ(readout->GetPreferredSize(), five_wide.GetPreferredSize()) << c.appearance;
        // Without a widget, items[1] would be the readout, so these rows stop here.
        if (c.widget == Widget::none)
            continue;
        CVisualOb* widget = items[1];
        switch (c.widget) {
            case Widget::picture: {
                auto* knob = dynamic_cast<CMyBmpCtrl*>(widget);
                ASSERT_NE(knob, nullptr) << c.appearance;
                EXPECT_EQ(knob->ImageName(), c.image);
                EXPECT_EQ(knob->Latching(), c.latching) << c.appearance;
                break;
            }
            case Widget::slider: {
                auto* track = dynamic_cast<CMySliderCtrl*>(widget);
                ASSERT_NE(track, nullptr) << c.appearance;
                EXPECT_EQ(track->parameter(), static_cast<generic_parameter*>(&slider));
                break;
            }
            case Widget::button: {
                auto* button = dynamic_cast<CMyButton*>(widget);
                ASSERT_NE(button, nullptr) << c.appearance;
                EXPECT_EQ(button->parameter(), static_cast<generic_parameter*>(&slider));
                EXPECT_EQ(button->Caption(), "");
                break;
            }
            case Widget::none:
                break;
        }
    }
}

TEST_F(PanelLooks, AHiddenTitleLeavesABlankLabel) {
    CControl& slider = make("Slider");
    slider.FindPlug("Show Title On Panel")->SetValueText("0");
    // No widget and no readout leaves the title's row as the only item.
    slider.FindPlug("Appearance")->SetValueText("-1");
    slider.FindPlug("Show Readout")->SetValueText("0");
    const std::vector<CVisualOb*> items = items_of(slider);
    ASSERT_EQ(items.size(), 1u);
    // Both casts matter: the item has to be a text label and must not be a module title.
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
    // The label follows the meter as its parameter instead of holding a fixed text.
    EXPECT_EQ(label->WatchedParameter(), static_cast<generic_parameter*>(&meter));
    EXPECT_EQ(label->BackColour(), 0u);
    EXPECT_FALSE(label->Style() & vl::gui::label_style::transparent);
    // Nothing has run the meter's unit here, so this is the text before any measurement.
    EXPECT_EQ(label->Text(), "0.000");
}

TEST_F(PanelLooks, AControlsTooltipIsItsHintAndValue) {
    CControl& slider = make("Slider");
    slider.SetProgramFloat(-1, 2.5);
    // Called only to open the frame whose tooltip is read; the items are not needed.
    items_of(slider);
    // With no hint set, the value stands alone, without the " : " separator.
    EXPECT_EQ(frame->GetTooltipText(), "2.50");
    slider.FindParameter("Hint")->set_text("Cutoff of the filter");
    // The frame is not reopened, so the new hint has to be picked up when the tooltip is asked
    // for.
    EXPECT_EQ(frame->GetTooltipText(), "Cutoff of the filter : 2.50");
}

}  // namespace
