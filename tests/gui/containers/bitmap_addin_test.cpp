// Skin-picture controls with add-ins: the tint colour's arithmetic against hand-computed values,
// the frame and bar positions from the normalised value, and a tinted knob that paints its
// colour through a grey picture and follows its bound "Animation Position", "Filename" and
// colour properties.
#include <gtest/gtest.h>

#include <memory>

#include "document/generic_feature.h"
#include "gui/containers/addin_frames.h"
#include "gui/containers/bmp_ctrl_tinted.h"
#include "gui/containers/tint_colour.h"
#include "gui/skins/skin_manager.h"
#include "platform/message_sink.h"

namespace vl::test {
namespace {

using ui::rgb;
using vl::gui::tint_colour;

// Expected words are written out by hand, so a change to the sextant choice, the gamma step or the
// component order shows up as a wrong colour. ColourRef keeps red in the low byte, which makes
// 0x0000FF red and 0xFF0000 blue.
TEST(TintColour, HueSaturationAndBrightnessGiveTheHandComputedColours) {
    struct Case {
        float h, s, b;
        ui::ColourRef colour;
    };
    // Components of 0 and 1 are unchanged by the 0.4545 power, so the pure hues test the sextant
    // choice alone. The fractional rows test the power too: 0.4 becomes 168 and 0.8 becomes 230.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, 0x0000FF},             // red, in the low byte
        {1.0f / 3.0f, 1.0f, 1.0f, 0x00FF00},      // green
        {2.0f / 3.0f, 1.0f, 1.0f, 0xFF0000},      // blue
        {1.0f, 1.0f, 1.0f, 0x0000FF},             // hue 1 is sextant 5 at its end: red
        {0.25f, 0.0f, 0.5f, rgb(186, 186, 186)},  // grey: trunc(255 x 0.5^0.4545 + 0.5)
        {0.5f, 0.5f, 0.8f, rgb(168, 230, 230)},   // sextant 3: (p, q, b) = (0.4, 0.8, 0.8)
        {0.0f, 0.0f, 0.0f, 0},
        {1.0f / 12.0f, 1.0f, 1.0f, rgb(255, 186, 0)},  // sextant 0, f = 0.5: t = 0.5
    };
    // EXPECT lets the loop go on after a mismatch, and the streamed h, s and b tell which row
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(tint_colour(c.h, c.s, c.b), c.colour) << c.h << " " << c.s << " " << c.b;
}

// The result is a pixel offset into the strip for a knob, not a frame number.
TEST(AddinPosition, FramesFollowTheValueLinearlyAndBarsAreNotCutToSegments) {
    gui::AnimGeometry knob;
    knob.type = int32_t(gui::PictureType::knob);
    // This is the index of the last frame, not a count: at 0.5 the frame is 30 x 0.5 = 15, which
    // starts 15 x 12 = 180 pixels down.
    knob.last_frame = 30;
    knob.frame_height = 12;
    EXPECT_EQ(gui::addin_position(knob, 0.5f), 15 * 12);
    EXPECT_EQ(gui::addin_position(knob, 0.0f), 0);
    EXPECT_EQ(gui::addin_position(knob, 1.0f), 30 * 12);
    gui::AnimGeometry bar;
    bar.type = int32_t(gui::PictureType::bar_graph);
    bar.segment_count = 5;
    bar.second_range = 10;
    bar.first_range = 0;
    EXPECT_EQ(gui::addin_position(bar, 0.5f), 29);
    // With five segments, 0.5 and 0.55 both lie in the third fifth of the range, yet the bar moves
    // from 29 to 32.
    EXPECT_EQ(gui::addin_position(bar, 0.55f), 32);
    gui::AnimGeometry slider;
    slider.type = int32_t(gui::PictureType::slider);
    EXPECT_EQ(gui::addin_position(slider, 0.7f), 0);
}

// A two-frame knob strip of 10 x 10 frames: frame 0 white, frame 1 grey 128.
std::shared_ptr<gui::CAnimBitmap> grey_knob() {
    ui::PixelSurface s(10, 20);
    ui::DeviceContext dc(s);
    dc.fill_solid_rect({0, 0, 10, 10}, rgb(255, 255, 255));
    dc.fill_solid_rect({0, 10, 10, 20}, rgb(128, 128, 128));
    gui::AnimGeometry g;
    g.type = int32_t(gui::PictureType::knob);
    g.frame_width = 10;
    g.frame_height = 10;
    g.last_frame = 1;
    // The strip is stored as an ordinary opaque picture; the tinted control gets a tint map made
    // from it, where the greys 255 and 128 become the weights of the tint colour.
    return gui::CAnimBitmap::Archived("knob_tint", gui::SkinPicture::opaque(s), g);
}

// Holds a tinted control bound to five features, so a test drives it by setting features and reads
// the effect from the control or from a painted pixel.
class TintedKnob : public ::testing::Test {
protected:
    void SetUp() override {
        MessageSink::instance().set_echo(false);
        manager = &gui::SkinManager::Acquire();
        // No skin folder is expected here, so pictures can come only from the skin adopted below.
        manager->set_skins_root("/nonexistent-skins-root/");
        auto skin = std::make_unique<gui::SkinInfo>(*manager, "default", 0);
        skin->AdoptArchived("default", {grey_knob()}, {});
        manager->AddSkin(std::move(skin));
        bind(CMyBmpCtrl2::kAnimationPosition, position);
        bind(CMyBmpCtrl2::kFilename, file);
        bind(CMyBmpCtrlTinted::kHue, hue);
        bind(CMyBmpCtrlTinted::kSaturation, saturation);
        bind(CMyBmpCtrlTinted::kBrightness, brightness);
    }
    void TearDown() override {
        // The control may still hold a picture obtained through the manager, so it goes first.
        control.reset();
        gui::SkinManager::Release();
    }
    void bind(int index, generic_feature& feature) {
        std::string name;
        generic_control* property = nullptr;
        // A failed ASSERT returns from this helper only, which keeps the null property from being
        // used below; SetUp itself carries on.
        ASSERT_TRUE(control->GetControl(index, name, property));
        ASSERT_TRUE(property->bind(&feature));
    }
    // The control painted over a dark grey background.
    ui::ColourRef painted() {
        ui::PixelSurface s(10, 10);
        ui::DeviceContext dc(s);
        dc.fill_solid_rect({0, 0, 10, 10}, rgb(30, 30, 30));
        control->Paint(dc);
        // Each frame is one flat colour, so a single pixel at the centre identifies it.
        return s.colour_at(5, 5);
    }

    gui::SkinManager* manager = nullptr;
    variable_float_normalised2 position;
    variable_text file;
    variable_float_normalised2 hue;
    variable_float_normalised2 saturation;
    variable_float_normalised2 brightness;
    // Created with the fixture, so it exists when SetUp binds it. As the last member it is also
    // destroyed before the features it is bound to.
    std::unique_ptr<CMyBmpCtrlTinted> control = std::make_unique<CMyBmpCtrlTinted>();
};

TEST_F(TintedKnob, PropertiesAreNamedByIndex) {
    const char* names[] = {"Animation Position", "Filename", "Hue", "Saturation", "Brightness"};
    for (int i = 0; i < 5; ++i) {
        std::string name;
        generic_control* property = nullptr;
        ASSERT_TRUE(control->GetControl(i, name, property));
        EXPECT_EQ(name, names[i]);
    }
    std::string name;
    generic_control* property = nullptr;
    EXPECT_FALSE(control->GetControl(5, name, property));
    // The untinted control ends after index 1; the three colour properties belong to the tinted
    // one.
    CMyBmpCtrl2 plain;
    EXPECT_FALSE(plain.GetControl(2, name, property));
}

TEST_F(TintedKnob, WithoutAPictureItStaysClosedAndDrawsNothing) {
    control->Open();
    EXPECT_FALSE(control->HasFlags(VF_OPEN));
    EXPECT_EQ(control->GetPreferredSize(), (ui::Size{20, 20}));
    EXPECT_EQ(painted(), rgb(30, 30, 30));
    // An unknown name leaves the picture null rather than giving an empty one.
    file.set("no such picture");
    EXPECT_EQ(control->Picture(), nullptr);
}

TEST_F(TintedKnob, TheColourPaintsThroughTheGreyFrameShownForTheValue) {
    file.set("knob_tint");
    ASSERT_NE(control->Picture(), nullptr);
    EXPECT_TRUE(control->Picture()->picture().is_tint_map());
    EXPECT_EQ(control->GetPreferredSize(), (ui::Size{10, 10}));
    hue.set(0.0f);
    saturation.set(1.0f);
    brightness.set(1.0f);
    control->Open();
    ASSERT_TRUE(control->HasFlags(VF_OPEN));
    EXPECT_EQ(control->TintColour(), 0x0000FF);
    // Frame 0 is white: the colour itself.
    EXPECT_EQ(painted(), rgb(255, 0, 0));
    // Frame 1 is grey 128: (128 x colour + 128 x background) >> 8 per component.
    position.set(1.0f);
    // The offset 10 is the top of frame 1. The blend then gives (128 x 255 + 128 x 30) >> 8 = 142
    // for red and 15 for the others.
    EXPECT_EQ(control->Position(), 10);
    EXPECT_EQ(painted(), rgb((128 * 255 + 128 * 30) >> 8, (128 * 30) >> 8, (128 * 30) >> 8));
    // A new colour repaints with the same frame.
    hue.set(1.0f / 3.0f);
    EXPECT_EQ(control->TintColour(), 0x00FF00);
    EXPECT_EQ(painted(), rgb((128 * 30) >> 8, (128 * 255 + 128 * 30) >> 8, (128 * 30) >> 8));
    // Halfway rounds to the nearer frame: floor(1 x 0.5 + 0.5) = 1.
    position.set(0.49f);
    // floor(0.49 + 0.5) = 0, so the offset returns to the first frame.
    EXPECT_EQ(control->Position(), 0);
}

TEST_F(TintedKnob, KeysSetTheBoundPositionInHundredths) {
    file.set("knob_tint");
    control->Open();
    // Key 38 is the up arrow and 40 the down arrow.
    control->HandleKeyDown(38, 1, 0);
    EXPECT_FLOAT_EQ(position.get(), 0.01f);
    control->HandleKeyDown(40, 1, 0);
    // The second press would take the value from 0 to -0.01; it is held at 0.
    control->HandleKeyDown(40, 1, 0);
    EXPECT_FLOAT_EQ(position.get(), 0.0f);
    // Values from the user are limited too: 2 is written to the feature as 1, which shows the last
    // frame.
    control->SetValueFromUser(2.0f);
    EXPECT_FLOAT_EQ(position.get(), 1.0f);
    EXPECT_EQ(control->Position(), 10);
}

}  // namespace
}  // namespace vl::test
