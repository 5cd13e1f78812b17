// The hosted pages' widgets: a hosted plug-in's parameter gets the small knob beside the readout
// where the view factory makes it no default widget (other parameters get only what the factory
// makes); the knob sets the normalised value, knob and readout follow the parameter whoever
// changes it, and the readout keeps room for a long value.
#include "gui/hosted/hosted_page_widgets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/generic_parameter.h"
#include "engine/plug_types.h"
#include "gui/controls/bitmap_control.h"
#include "gui/hosted/hosted_parameter_knob.h"
#include "gui/panel/text_label.h"
#include "gui/skins/skin_manager.h"
#include "gui/visual/headless_display.h"
#include "gui/visual/root_view.h"
#include "platform/message_sink.h"
#include "platform/text_number.h"

namespace vl::test {
namespace {

using ui::rgb;

constexpr int kFrames = 11;
constexpr int kSide = 12;
constexpr ui::ColourRef kBackground = rgb(30, 30, 30);

ui::ColourRef frame_colour(int frame) {
    return rgb(uint8_t(20 * frame), 100, uint8_t(200 - 10 * frame));
}

std::shared_ptr<gui::CAnimBitmap> knob_picture() {
    ui::PixelSurface s(kSide, kSide * kFrames);
    ui::DeviceContext dc(s);
    for (int f = 0; f < kFrames; ++f)
        dc.fill_solid_rect({0, f * kSide, kSide, (f + 1) * kSide}, frame_colour(f));
    gui::AnimGeometry geometry;
    geometry.frame_width = kSide;
    geometry.frame_height = kSide;
    geometry.last_frame = kFrames - 1;
    geometry.response_code = CMyBmpCtrl::kVerticalDrag;
    return gui::CAnimBitmap::Archived(HostedParameterKnob::kKnobImage, gui::SkinPicture::opaque(s),
                                      geometry);
}

// A parameter that keeps its normalised value and shows it as its display text.
class TestParameter : public generic_parameter {
public:
    explicit TestParameter(int type) : type_(type) {}
    bool can_be_automated() const override { return true; }
    std::string unit_label() const override { return {}; }
    bool is_per_program() const override { return true; }
    bool is_exposed() const override { return false; }
    bool is_editable() const override { return true; }
    std::string get_text() const override { return vl::format_fixed(value_, 6); }
    void set_text(std::string_view) override {}
    std::string get_display_text() const override { return display_; }
    float get_normalised() const override { return value_; }
    void set_normalised(float value) override {
        set.push_back(value);
        Change(value, vl::format_fixed(value, 2));
    }
    std::string get_name() const override { return "Tone"; }
    void set_name(std::string_view) override {}
    int datatype() const override { return type_; }
    std::string choice_list() const override { return {}; }
    std::string description() const override { return "Tone"; }
    std::string file_extension() const override { return {}; }
    bool is_file_name() const override { return false; }

    // The value changed (by whoever) and the listeners hear of it.
    void Change(float value, std::string display) {
        value_ = value;
        display_ = std::move(display);
        notify_value_changed();
    }
    std::vector<float> set;

private:
    int type_;
    float value_ = 0.5f;
    std::string display_ = "0.50";
};

class HostedPageWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        MessageSink::instance().set_echo(false);
        manager = &gui::SkinManager::Acquire();
        manager->set_skins_root("/nonexistent-skins-root/");
        auto skin = std::make_unique<gui::SkinInfo>(*manager, "default", 0);
        skin->AdoptArchived("default", {knob_picture()},
                            {{"control_label", "Arial", 12, rgb(255, 255, 255)}});
        manager->AddSkin(std::move(skin));
        display.set_clock([] { return int64_t(1000); });
    }
    void TearDown() override {
        root.Close();
        root.SetDisplay(nullptr);
        gui::SkinManager::Release();
        MessageSink::instance().set_echo(true);
    }
    // The widget shown alone in the root view at (10, 10).
    void show(CVisualOb* widget) {
        root.SetDisplay(&display);
        root.SetRect({0, 0, 200, 100});
        root.AdoptChild(widget, true);
        root.Open();
        const ui::Size size = widget->GetPreferredSize();
        widget->SetRect({10, 10, 10 + size.width, 10 + size.height});
        display.paint_all();
    }
    ui::ColourRef at(int x, int y) { return display.surface().colour_at(x, y); }

    gui::SkinManager* manager = nullptr;
    gui::HeadlessDisplay display{200, 100};
    CVelostrumViewVST root;
};

TEST_F(HostedPageWidgetsTest, AHostedParameterGetsTheKnobWhereTheFactoryMakesNothing) {
    // No view factory is installed: parameters have no default widgets of their own.
    TestParameter hosted(DT_HOSTED_NORMALISED);
    TestParameter number(DT_DOUBLE);
    HostedPageWidgets& widgets = HostedPageWidgets::instance();
    const std::unique_ptr<CVisualOb> knob(widgets.ValueWidget(hosted));
    EXPECT_NE(dynamic_cast<HostedParameterKnob*>(knob.get()), nullptr);
    EXPECT_EQ(widgets.ValueWidget(number), nullptr);
}

TEST_F(HostedPageWidgetsTest, TheKnobSetsTheValueAndBothFollowTheParameter) {
    TestParameter tone(DT_HOSTED_NORMALISED);
    auto* widget = new HostedParameterKnob(tone);
    show(widget);
    CMyBmpCtrl& knob = *widget->Knob();
    CMyTextLabel& readout = *widget->Readout();
    // The knob first, the readout beside it, in one row.
    const ui::Rect k = knob.GetRect();
    EXPECT_EQ(k.left, 0);
    EXPECT_EQ(k.width(), kSide);
    EXPECT_EQ(k.height(), kSide);
    EXPECT_GE(readout.GetRect().left, kSide);
    // One half shows frame 5 and the plug-in's text.
    const int x = 10 + k.left + kSide / 2, y = 10 + k.top + kSide / 2;
    EXPECT_EQ(at(x, y), frame_colour(5));
    EXPECT_EQ(readout.Text(), "0.50");
    // Dragged up 40 pixels: 20 % more, one set per move.
    display.press(x, y, 0);
    display.move(x, y - 10, 0);
    display.move(x, y - 40, 0);
    display.release(x, y - 40, 0);
    ASSERT_EQ(tone.set.size(), 2u);
    EXPECT_FLOAT_EQ(tone.set[0], 0.55f);
    EXPECT_FLOAT_EQ(tone.set[1], 0.7f);
    display.idle();
    EXPECT_EQ(at(x, y), frame_colour(7));
    EXPECT_EQ(readout.Text(), "0.70");
    // The value changed elsewhere: no set goes back, both show it.
    tone.Change(1.0f, "max");
    display.idle();
    EXPECT_EQ(tone.set.size(), 2u);
    EXPECT_EQ(at(x, y), frame_colour(10));
    EXPECT_EQ(readout.Text(), "max");
    EXPECT_FLOAT_EQ(knob.Value(), 100.f);
}

TEST_F(HostedPageWidgetsTest, TheReadoutKeepsRoomForALongValueAndTheKnobTakesTheFocus) {
    TestParameter tone(DT_HOSTED_NORMALISED);
    auto* widget = new HostedParameterKnob(tone);
    show(widget);
    CMyTextLabel& readout = *widget->Readout();
    const int shown_width = readout.GetRect().width();
    tone.Change(0.25f, "-1000.250");
    EXPECT_EQ(readout.GetPreferredSize().width, shown_width);
    tone.Change(0.0f, "0");
    EXPECT_EQ(readout.GetPreferredSize().width, shown_width);
    EXPECT_GT(shown_width, readout.GetPreferredSize().height * 2);
    // The group is one focus stop: its knob.
    EXPECT_EQ(widget->Knob()->TabIndex(), 0);
    EXPECT_EQ(readout.TabIndex(), -1);
    widget->SetFocus();
    EXPECT_EQ(CVisualOb::focusObject, widget->Knob());
}

}  // namespace
}  // namespace vl::test
