// The free controls' bitmap widgets on a panel, driven through the visual tree: vertical and
// horizontal drags at half a hundredth a pixel (a tenth of that with Ctrl), rotary drags that
// turn with the angle and fall back to vertical moves, step buttons that advance a frame per
// click, momentary click buttons, arrow keys; each writes the bound "Animation Position" and
// the frame drawn follows, in the picture's colours or, for the tinted widget, in its tint.
#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "document/control_ob.h"
#include "document/cug.h"
#include "document/generic_feature.h"
#include "gui/containers/bmp_ctrl_tinted.h"
#include "gui/containers/control_frame.h"
#include "gui/gui_view_factory.h"
#include "gui/containers/panel_fixture.h"

namespace vl::test {
namespace {

constexpr int kSide = 20;
constexpr int kFrames = 11;
constexpr int VK_UP = 38;

// Frame i of the colour strips.
ui::ColourRef frame_colour(int i) {
    return rgb(uint8_t(i * 23 + 5), uint8_t(255 - i * 20), uint8_t(60 + i * 17));
}

// Frame i of the grey strip that the tinted widget reads as a tint map.
int frame_grey(int i) {
    return 25 + i * 20;
}

// `frames` square frames stacked down, frame i of colour(i).
template <typename Colour>
std::shared_ptr<gui::CAnimBitmap> strip(const char* name, int frames, int response, Colour colour) {
    ui::PixelSurface s(kSide, kSide * frames);
    ui::DeviceContext dc(s);
    for (int i = 0; i < frames; ++i)
        dc.fill_solid_rect({0, i * kSide, kSide, (i + 1) * kSide}, colour(i));
    gui::AnimGeometry g;
    g.type = int32_t(gui::PictureType::knob);
    g.frame_width = kSide;
    g.frame_height = kSide;
    g.last_frame = frames - 1;
    g.response_code = response;
    return gui::CAnimBitmap::Archived(name, gui::SkinPicture::opaque(s), g);
}

// A module whose features a free control binds: position, file name, hue, saturation and
// brightness, in the widget's property order.
class FeatureModule : public CUG {
public:
    bool GetFeature(int index, std::string& name, generic_feature*& feature) override {
        generic_feature* features[] = {&position, &file, &hue, &saturation, &brightness};
        if (index < 0 || index >= 5)
            return false;
        name = "feature " + std::to_string(index);
        feature = features[index];
        return true;
    }
    CVisualOb* CreateVisual(int) override { return nullptr; }

    variable_float_normalised2 position;
    variable_text file;
    variable_float_normalised2 hue;
    variable_float_normalised2 saturation;
    variable_float_normalised2 brightness;
};

// A free control on the panel with the module it is bound to.
struct BoundWidget {
    FeatureModule* features = nullptr;
    control_ob* control = nullptr;
    ui::Point at;
};

class FreeBitmapGestures : public PanelFixture {
protected:
    static constexpr ui::Point kAt{100, 60};

    void SetUp() override {
        PanelFixture::SetUp();
        GuiViewFactory::Install();
        // The free controls' pictures come from the "global" skin.
        auto global = std::make_unique<gui::SkinInfo>(*manager, "global", 2);
        global->AdoptArchived(
            "global",
            {strip("knob_v", kFrames, 0, frame_colour), strip("knob_h", kFrames, 1, frame_colour),
             strip("knob_rot", kFrames, 3, frame_colour), strip("step4", 4, 4, frame_colour),
             strip("push", 2, 2, frame_colour),
             strip("grey_v", kFrames, 0,
                   [](int i) {
                       const auto g = uint8_t(frame_grey(i));
                       return rgb(g, g, g);
                   })},
            {});
        manager->AddSkin(std::move(global));
    }
    void TearDown() override {
        GuiViewFactory::Uninstall();
        PanelFixture::TearDown();
    }
    // A free control of the type showing the picture, every property bound to its own module's
    // feature of the same index.
    BoundWidget add_widget(const char* picture, ui::Point at = kAt,
                           int32_t type = control_ob::kBitmap) {
        BoundWidget bound;
        bound.at = at;
        bound.features = add(std::make_unique<FeatureModule>());
        bound.features->file.set(picture);
        auto made = std::make_unique<control_ob>();
        made->SetRect(128, DocRect{at.x, at.y, at.x + 1, at.y + 1});
        made->set_object_type(type);
        for (int property = 0; property < 5; ++property)
            made->add_binding(property, bound.features, property, kMapperDirectLink);
        bound.control = add(std::move(made));
        return bound;
    }
    // The open widget of a free control on the open panel.
    CMyBmpCtrl2* widget_of(const BoundWidget& bound) {
        auto* frame = dynamic_cast<control_frame*>(visual_of(bound.control));
        auto* widget = frame != nullptr ? dynamic_cast<CMyBmpCtrl2*>(frame->Child()) : nullptr;
        EXPECT_NE(widget, nullptr);
        EXPECT_TRUE(widget != nullptr && widget->HasFlags(VF_OPEN));
        return widget;
    }
    CMyBmpCtrl2* open_widget(const char* picture, int32_t type = control_ob::kBitmap) {
        shown = add_widget(picture, kAt, type);
        open_panel();
        return widget_of(shown);
    }
    float value() const { return shown.features->position.get(); }
    // The frame of the colour strips shown at the widget's centre; -1 for none of them.
    int shown_frame() {
        const ui::ColourRef c = at(shown.at.x + kSide / 2, shown.at.y + kSide / 2);
        for (int i = 0; i < kFrames; ++i)
            if (c == frame_colour(i))
                return i;
        return -1;
    }
    // Input at the shown widget's own coordinates.
    void press(ui::Point p, int flags = 0) {
        display.press(shown.at.x + p.x, shown.at.y + p.y, flags);
    }
    void move(ui::Point p, int flags = 0) {
        display.move(shown.at.x + p.x, shown.at.y + p.y, flags);
    }
    void release(ui::Point p, int flags = 0) {
        display.release(shown.at.x + p.x, shown.at.y + p.y, flags);
    }

    BoundWidget shown;
};

TEST_F(FreeBitmapGestures, LinearDragsMoveTheBoundPositionHalfAHundredthAPixelATenthWithCtrl) {
    struct Step {
        ui::Point to;
        int flags;
        float value;
        int frame;  // floor(10 v + 0.5)
    };
    struct Case {
        const char* picture;
        ui::Point at;
        Step steps[3];
    };
    const Case cases[] = {
        // Up 44 pixels: 0.22; 80 more with Ctrl: 0.08 more; then far down: 0.
        {"knob_v",
         {100, 60},
         {{{10, 10 - 44}, 0, 0.22f, 2},
          {{10, 10 - 124}, MK_CONTROL, 0.30f, 3},
          {{10, 300}, 0, 0.0f, 0}}},
        // Right 60 pixels: 0.3; 100 back with Ctrl: 0.2; then far right: 1.
        {"knob_h",
         {200, 60},
         {{{70, 10}, 0, 0.3f, 3}, {{-30, 10}, MK_CONTROL, 0.2f, 2}, {{400, 10}, 0, 1.0f, 10}}},
    };
    std::vector<BoundWidget> widgets;
    for (const Case& c : cases)
        widgets.push_back(add_widget(c.picture, c.at));
    open_panel();
    for (size_t i = 0; i < widgets.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.picture);
        shown = widgets[i];
        ASSERT_NE(widget_of(shown), nullptr);
        EXPECT_EQ(shown_frame(), 0);
        press({10, 10});
        for (const Step& step : c.steps) {
            move(step.to, step.flags);
            EXPECT_NEAR(value(), step.value, 1e-6f);
            EXPECT_EQ(shown_frame(), step.frame);
            if (step.flags == MK_CONTROL)
                save(std::string("free_bitmap_drag_") + c.picture + ".png");
        }
        release(c.steps[2].to);
    }
}

TEST_F(FreeBitmapGestures, ArrowKeysStepTheFocusedWidgetByAHundredth) {
    ASSERT_NE(open_widget("knob_v"), nullptr);
    press({10, 10});
    release({10, 10});
    for (int i = 0; i < 3; ++i)
        display.key_down(VK_UP, 0);
    EXPECT_NEAR(value(), 0.03f, 1e-6f);
    EXPECT_EQ(shown_frame(), 0);
    for (int i = 0; i < 3; ++i)
        display.key_down(VK_UP, 0);
    EXPECT_NEAR(value(), 0.06f, 1e-6f);
    EXPECT_EQ(shown_frame(), 1);
}

TEST_F(FreeBitmapGestures, ARotaryDragTurnsWithTheAngleAndFallsBackToVerticalMoves) {
    ASSERT_NE(open_widget("knob_rot"), nullptr);
    shown.features->position.set(0.5f);
    display.idle();
    EXPECT_EQ(shown_frame(), 5);
    // From 7 pixels right of the centre (10, 10) to 7 below it: a quarter turn clockwise at
    // radius factor 2 x 7 / 40 = 0.35, a rotary step of pi / 2 x 0.35 x 20 = 10.996 points,
    // more than the vertical move of 7: a hundredth a point.
    const float turn = float(std::numbers::pi / 2) * 0.35f * 20.0f;
    press({17, 10});
    move({10, 17});
    EXPECT_NEAR(value(), 0.5f + turn * 0.01f, 1e-6f);
    EXPECT_EQ(shown_frame(), 6);
    // Straight up to the centre: no turn, the score falls to -0.01 and the 7 pixels count as
    // points.
    move({10, 10});
    EXPECT_NEAR(value(), 0.5f + turn * 0.01f + 0.07f, 1e-6f);
    EXPECT_EQ(shown_frame(), 7);
    release({10, 10});
    save("free_bitmap_rotary.png");
    // With Ctrl the same turn counts a tenth.
    shown.features->position.set(0.5f);
    press({17, 10});
    move({10, 17}, MK_CONTROL);
    EXPECT_NEAR(value(), 0.5f + turn * 0.1f * 0.01f, 1e-6f);
    EXPECT_EQ(shown_frame(), 5);
    release({10, 17}, MK_CONTROL);
}

TEST_F(FreeBitmapGestures, AStepButtonAdvancesAFramePerClickAndIgnoresKeys) {
    ASSERT_NE(open_widget("step4"), nullptr);
    const float values[] = {0.33f, 0.66f, 1.0f, 0.0f};
    const int frames[] = {1, 2, 3, 0};
    for (int click = 0; click < 4; ++click) {
        press({5, 5});
        release({5, 5});
        EXPECT_FLOAT_EQ(value(), values[click]) << click;
        EXPECT_EQ(shown_frame(), frames[click]) << click;
    }
    display.key_down(VK_UP, 0);
    EXPECT_FLOAT_EQ(value(), 0.0f);
}

TEST_F(FreeBitmapGestures, AClickButtonIsMomentaryAndNeverLatches) {
    ASSERT_NE(open_widget("push"), nullptr);
    for (int click = 0; click < 2; ++click) {
        press({5, 5});
        EXPECT_FLOAT_EQ(value(), 1.0f) << click;
        EXPECT_EQ(shown_frame(), 1) << click;
        if (click == 0)
            save("free_bitmap_pressed.png");
        release({5, 5});
        EXPECT_FLOAT_EQ(value(), 0.0f) << click;
        EXPECT_EQ(shown_frame(), 0) << click;
    }
}

TEST_F(FreeBitmapGestures, TheTintedWidgetDrawsItsTintAsItIsDragged) {
    auto* widget =
        dynamic_cast<CMyBmpCtrlTinted*>(open_widget("grey_v", control_ob::kTintedBitmap));
    ASSERT_NE(widget, nullptr);
    shown.features->saturation.set(1.0f);
    shown.features->brightness.set(1.0f);
    shown.features->hue.set(0.0f);
    ASSERT_EQ(widget->TintColour(), 0x0000FFu);
    // Grey g paints (g x colour + (256 - g) x background) >> 8 over the panel's dark grey.
    auto tinted = [](int frame) {
        const int g = frame_grey(frame);
        const int under = (256 - g) * 30;
        return rgb(uint8_t((g * 255 + under) >> 8), uint8_t(under >> 8), uint8_t(under >> 8));
    };
    const ui::Point centre{kAt.x + kSide / 2, kAt.y + kSide / 2};
    EXPECT_EQ(at(centre.x, centre.y), tinted(0));
    press({10, 10});
    const int ups[] = {44, 100, 200};
    const int frames[] = {2, 5, 10};
    for (int i = 0; i < 3; ++i) {
        move({10, 10 - ups[i]});
        EXPECT_EQ(at(centre.x, centre.y), tinted(frames[i])) << ups[i];
    }
    release({10, 10 - ups[2]});
    save("free_bitmap_tinted.png");
}

}  // namespace
}  // namespace vl::test
