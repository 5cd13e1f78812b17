// The bitmap control: the position it computes from the value for each picture type, what the
// mouse and the keys do per response code (drags with Ctrl fine steps, clicks momentary and
// latching, steps through the frames, rotary moves; nothing on a read-only control), and the
// frame, handle and lit height it draws, read back from the panel's pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "gui/controls/bitmap_control.h"
#include "tests/gui/skinned_panel.h"

namespace {

using namespace skinned_panel;

// Takes what the control sets and, when it accepts, shows it back as a parameter would.
class RecordingMapper : public control_mapper_bmc {
public:
    void on_control_value(float value) override {
        received.push_back(value);
        if (accept) {
            current = value;
            if (control_ != nullptr)
                control_->SetValue(value);
        }
    }
    float get_value() override { return current; }
    void hint(std::string& text) override { text = "the hint"; }

    std::vector<float> received;
    float current = 0.0f;
    bool accept = true;
};

class BitmapControl : public SkinnedPanel {
protected:
    CMyBmpCtrl* make(const char* image, float normalised = 0.0f, int x = 20, int y = 20) {
        auto mapper = std::make_unique<RecordingMapper>();
        mapper->current = normalised;
        mapper_ = mapper.get();
        return place(new CMyBmpCtrl(image, std::move(mapper)), x, y);
    }
    RecordingMapper* mapper_ = nullptr;
};

// A picture that only has geometry, for the arithmetic.
std::shared_ptr<vl::gui::CAnimBitmap> geometry_only(const char* name,
                                                    const vl::gui::AnimGeometry& g) {
    return vl::gui::CAnimBitmap::Archived(
        name, opaque_picture(1, 1, [](int, int) { return ui::rgb(1, 1, 1); }), g);
}

TEST_F(BitmapControl, ThePositionFollowsThePictureTypeArithmetic) {
    vl::gui::SkinInfo& skin = *vl::gui::SkinManager::instance()->FindSkin("default");
    vl::gui::AnimGeometry knob64;
    knob64.type = int32_t(vl::gui::PictureType::knob);
    knob64.last_frame = 63;
    knob64.frame_height = 2;
    vl::gui::AnimGeometry hslider;
    hslider.type = int32_t(vl::gui::PictureType::slider);
    hslider.response_code = 1;
    hslider.first_range = 10;
    hslider.second_range = 110;
    vl::gui::AnimGeometry vslider = hslider;
    vslider.response_code = 0;
    vl::gui::AnimGeometry bar;
    bar.type = int32_t(vl::gui::PictureType::bar_graph);
    bar.segment_count = 5;
    bar.first_range = 0;
    bar.second_range = 10;
    skin.AdoptArchived("default",
                       {geometry_only("knob64", knob64), geometry_only("h", hslider),
                        geometry_only("v", vslider), geometry_only("bar", bar)},
                       {});
    struct Case {
        const char* image;
        float value;
        int position;
    };
    const Case cases[] = {
        {"knob64", 50.0f, 32 * 2}, {"knob64", 0.4f, 0}, {"knob64", 99.6f, 63 * 2},
        {"h", 0.0f, 10},           {"h", 100.0f, 110},  {"v", 0.0f, 110},
        {"v", 100.0f, 10},         {"bar", 50.0f, 29},
    };
    for (const Case& c : cases) {
        CMyBmpCtrl* control = make(c.image);
        control->SetValue(c.value * 0.01f);
        EXPECT_EQ(control->Position(), c.position) << c.image << " at " << c.value;
    }
}

TEST_F(BitmapControl, ACyclicMappingWrapsAndAFullTurnShowsTheFirstFrame) {
    vl::gui::SkinInfo& skin = *vl::gui::SkinManager::instance()->FindSkin("default");
    vl::gui::AnimGeometry knob64;
    knob64.last_frame = 63;
    knob64.frame_height = 1;
    skin.AdoptArchived("default", {geometry_only("rotary", knob64)}, {});
    CMyBmpCtrl* control = make("rotary", 0.9f);
    control->SetCyclicMapping(0.25f, 1.0f);
    // m = 0.9 + 0.25 - 1 = 0.15: frame 0.15 x 64 + 0.5 = 10.
    EXPECT_EQ(control->ComputePosition(), 10);
    mapper_->current = 0.75f;  // m = 1: past the last frame
    EXPECT_EQ(control->ComputePosition(), 0);
}

TEST_F(BitmapControl, DragsChangeTheValueByHalfAPointAPixelAndATenthWithCtrl) {
    struct Case {
        const char* image;
        int dx, dy, flags;
        float expected;
    };
    const Case cases[] = {
        {"knob_med", 0, -10, 0, 55.0f},
        {"knob_med", 0, -10, MK_CONTROL, 51.0f},
        {"knob_med", 0, 10, 0, 45.0f},
        {"hslider_med", 10, 0, 0, 55.0f},
        {"hslider_med", 10, 0, MK_CONTROL, 51.0f},
        {"knob_med", 0, -200, 0, 100.0f},
    };
    for (const Case& c : cases) {
        CMyBmpCtrl* control = make(c.image, 0.5f);
        const ui::Rect r = control->WindowRect();
        display.press(r.left + 3, r.top + 3, 0);
        display.move(r.left + 3 + c.dx, r.top + 3 + c.dy, c.flags);
        display.release(r.left + 3 + c.dx, r.top + 3 + c.dy, c.flags);
        EXPECT_FLOAT_EQ(control->Value(), c.expected) << c.image << " " << c.dx << "," << c.dy;
        EXPECT_FLOAT_EQ(mapper_->received.back(), c.expected * 0.01f);
        panel->RemoveChild(control);
        delete control;
    }
}

TEST_F(BitmapControl, AClickButtonIsMomentaryUnlessItLatches) {
    CMyBmpCtrl* button = make("button");
    const ui::Rect r = button->WindowRect();
    display.press(r.left + 2, r.top + 2, 0);
    EXPECT_FLOAT_EQ(button->Value(), 100.0f);
    display.release(r.left + 2, r.top + 2, 0);
    EXPECT_FLOAT_EQ(button->Value(), 0.0f);
    EXPECT_EQ(mapper_->received, (std::vector<float>{1.0f, 0.0f}));

    CMyBmpCtrl* toggle = make("button", 0.0f, 60, 20);
    toggle->SetLatching(true);
    std::vector<float> seen;
    for (int click = 0; click < 3; ++click) {
        display.press(62, 22, 0);
        display.release(62, 22, 0);
        seen.push_back(toggle->Value());
    }
    EXPECT_EQ(seen, (std::vector<float>{100.0f, 0.0f, 100.0f}));
    // The space bar presses it too, and a momentary one springs back on its release.
    button->SetFocus();
    display.key_down(CMyBmpCtrl::kKeySpace, 0);
    EXPECT_FLOAT_EQ(button->Value(), 100.0f);
    display.key_up(CMyBmpCtrl::kKeySpace, 0);
    EXPECT_FLOAT_EQ(button->Value(), 0.0f);
}

TEST_F(BitmapControl, AStepButtonCyclesThroughItsFrames) {
    CMyBmpCtrl* step = make("switch");
    std::vector<float> seen;
    for (int click = 0; click < 4; ++click) {
        display.press(22, 22, 0);
        display.release(22, 22, 0);
        seen.push_back(step->Value());
    }
    EXPECT_EQ(seen, (std::vector<float>{33.0f, 66.0f, 100.0f, 0.0f}));
    // Keys do nothing to a step button.
    step->SetFocus();
    display.key_down(CMyBmpCtrl::kKeyUp, 0);
    EXPECT_FLOAT_EQ(step->Value(), 0.0f);
}

TEST_F(BitmapControl, AStepThatTheMapperRefusesIsTriedOncePerFrameAtMost) {
    make("switch");
    mapper_->accept = false;
    display.press(22, 22, 0);
    display.release(22, 22, 0);
    // The value is stored before the mapper hears of it; it never comes back as shown.
    EXPECT_LE(mapper_->received.size(), 4u);
    EXPECT_GE(mapper_->received.size(), 1u);
}

TEST_F(BitmapControl, ARotaryDragFollowsTheAngleAroundTheCentreAndFallsBackToVerticalMoves) {
    CMyBmpCtrl* knob = make("knob_rot", 0.5f, 20, 20);
    // 8 x 8: the centre is (4, 4). From 3 pixels right of it to 3 below, a quarter turn
    // clockwise at radius factor 2 x 3 / 16 = 0.375: 0.375 x pi / 2 x 20 = 11.781, more than
    // the vertical move of 3.
    display.press(20 + 7, 20 + 4, 0);
    display.move(20 + 4, 20 + 7, 0);
    const float after_turn = 50.0f + float(std::numbers::pi / 2 * 0.375 * 20);
    EXPECT_NEAR(knob->Value(), after_turn, 1e-3);
    // Straight up to the centre: no rotary step, the score falls below 0 and the vertical move
    // counts one point a pixel.
    display.move(20 + 4, 20 + 4, 0);
    EXPECT_NEAR(knob->Value(), after_turn + 3.0f, 1e-3);
    display.release(20 + 4, 20 + 4, 0);
}

TEST_F(BitmapControl, ArrowKeysStepDragControlsByOne) {
    CMyBmpCtrl* knob = make("knob_med", 0.5f);
    knob->SetFocus();
    const int keys[] = {CMyBmpCtrl::kKeyUp, CMyBmpCtrl::kKeyRight, CMyBmpCtrl::kKeyDown};
    const float expected[] = {51.0f, 52.0f, 51.0f};
    for (int i = 0; i < 3; ++i) {
        display.key_down(keys[i], 0);
        EXPECT_FLOAT_EQ(knob->Value(), expected[i]);
    }
}

TEST_F(BitmapControl, AReadOnlyControlIgnoresPresses) {
    CMyBmpCtrl* led = make("led");
    led->SetFlags(VF_READ_ONLY, true);
    display.press(22, 22, 0);
    display.release(22, 22, 0);
    EXPECT_FLOAT_EQ(led->Value(), 0.0f);
    EXPECT_TRUE(mapper_->received.empty());
}

TEST_F(BitmapControl, AReadOnlyControlIgnoresKeysToo) {
    CMyBmpCtrl* led = make("led");
    CMyBmpCtrl* knob = make("knob_med", 0.5f, 60, 20);
    led->SetFlags(VF_READ_ONLY, true);
    knob->SetFlags(VF_READ_ONLY, true);
    led->SetFocus();
    display.key_down(CMyBmpCtrl::kKeySpace, 0);
    EXPECT_FLOAT_EQ(led->Value(), 0.0f);
    display.key_up(CMyBmpCtrl::kKeySpace, 0);
    knob->SetFocus();
    display.key_down(CMyBmpCtrl::kKeyUp, 0);
    EXPECT_FLOAT_EQ(knob->Value(), 50.0f);
    EXPECT_TRUE(mapper_->received.empty());
}

TEST_F(BitmapControl, WithoutItsPictureAControlStaysClosedAt20By20) {
    CMyBmpCtrl* missing = make("no such picture");
    EXPECT_FALSE(missing->HasFlags(VF_OPEN));
    EXPECT_EQ(missing->GetPreferredSize(), (ui::Size{20, 20}));
    display.press(25, 25, 0);
    display.release(25, 25, 0);
    EXPECT_TRUE(mapper_->received.empty());
    EXPECT_EQ(missing->GetTooltipText(), "the hint");
}

TEST_F(BitmapControl, TheKnobDrawsTheFrameOfItsValue) {
    CMyBmpCtrl* knob = make("knob_med", 0.0f);
    const float values[] = {0.0f, 0.34f, 0.66f, 1.0f};
    for (int frame = 0; frame < 4; ++frame) {
        knob->SetValue(values[frame]);
        display.idle();
        EXPECT_EQ(at(20, 20), kFrameColours[frame]) << frame;
        EXPECT_EQ(at(27, 27), kFrameColours[frame]) << frame;
    }
}

TEST_F(BitmapControl, TheSliderHandleSitsAtItsPositionOverTheTrack) {
    CMyBmpCtrl* h = make("hslider_med", 0.5f, 10, 10);
    // 0 + 50 x 34 / 100 = 17.
    EXPECT_EQ(h->Position(), 17);
    EXPECT_EQ(at(10 + 16, 15), kTrack);
    EXPECT_EQ(at(10 + 17, 15), kHandle);
    EXPECT_EQ(at(10 + 22, 15), kHandle);
    EXPECT_EQ(at(10 + 23, 15), kTrack);
    CMyBmpCtrl* v = make("vslider_med", 1.0f, 100, 10);
    EXPECT_EQ(v->Position(), 0);
    EXPECT_EQ(at(105, 10), kHandle);
    EXPECT_EQ(at(105, 16), kTrack);
    v->SetValue(0.0f);
    display.idle();
    EXPECT_EQ(at(105, 10 + 33), kTrack);
    EXPECT_EQ(at(105, 10 + 34), kHandle);
    EXPECT_EQ(at(105, 10 + 39), kHandle);
}

TEST_F(BitmapControl, TheBarGraphLightsItsBottomRows) {
    CMyBmpCtrl* bar = make("bar_graph1", 0.5f, 30, 30);
    // trunc(6 x 0.5) x 2 + 1 - 1 = 6 rows lit of 12.
    EXPECT_EQ(bar->Position(), 6);
    EXPECT_EQ(at(32, 30 + 5), kUnlit);
    EXPECT_EQ(at(32, 30 + 6), kLit);
    EXPECT_EQ(at(32, 30 + 11), kLit);
    // At 0 the lit height is 0: the frame is wholly unlit.
    bar->SetValue(0.0f);
    display.idle();
    EXPECT_EQ(at(32, 30), kUnlit);
    EXPECT_EQ(at(32, 30 + 11), kUnlit);
    // A lit height below 0 (segments times 0 plus a first range value of 0, minus 1) draws no
    // lit row and reads nothing past the picture.
    vl::gui::AnimGeometry& g = bar->Picture()->geometry;
    g.first_range = 0;
    bar->SetValue(0.001f);
    EXPECT_EQ(bar->Position(), -1);
    display.paint_all();
    EXPECT_EQ(at(32, 30), kUnlit);
    EXPECT_EQ(at(32, 30 + 11), kUnlit);
    g.first_range = 1;
    // Clicks pass through a bar graph.
    EXPECT_TRUE(bar->HasFlags(VF_HIT_CHILDREN));
}

}  // namespace
