// The vertical track bar (top is 1.0, every thumb movement written), the spin button stepping
// its buddy's parameter in plain digits within its range, and the load bar's pixels.
#include <gtest/gtest.h>

#include "gui/widgets/my_cpu_load_wnd.h"
#include "gui/widgets/my_edit.h"
#include "gui/widgets/my_slider_ctrl.h"
#include "gui/widgets/my_spin_button_ctrl.h"
#include "platform/ui/system_colours.h"
#include "widget_rig.h"

namespace {

using widget_rig::RecordingParameter;
using widget_rig::Surface;

constexpr int kUp = 38;
constexpr int kDown = 40;

TEST(Slider, BoundAtAHalfItShowsPosition50AndTheEndsWriteOneAndZero) {
    Surface surface;
    RecordingParameter parameter{DT_DOUBLE, "", "5"};
    // The slider takes its position from this value, not from the text "5". Positions count down
    // from the top, so 0.5 gives (1 - 0.5) * 100 = 50.
    parameter.shown_normalised = 0.5f;
    auto* slider = surface.add(new CMySliderCtrl());
    slider->SetRect({10, 10, 40, 66});
    slider->Watch(&parameter);
    EXPECT_EQ(slider->GetPreferredSize(), (vl::ui::Size{30, 56}));
    surface.open();
    EXPECT_EQ(slider->Position(), 50);
    const vl::ui::Rect thumb = slider->ThumbRect();
    // ThumbRect is relative to the slider, while the display takes surface coordinates, hence the
    // added 10 of the slider's left and top.
    const int x = 10 + thumb.left + 4;
    const int y = 10 + (thumb.top + thumb.bottom) / 2;
    surface.display.press(x, y, 0);
    // The pointer goes above the slider's top edge at 10 and the drag still follows it; the
    // position stops at 0, which writes 1.0.
    surface.display.move(x, 0, MK_LBUTTON);
    EXPECT_EQ(slider->Position(), 0);
    EXPECT_FLOAT_EQ(parameter.normalised.back(), 1.0f);
    surface.display.move(x, 179, MK_LBUTTON);
    surface.display.release(x, 179, 0);
    EXPECT_EQ(slider->Position(), 100);
    EXPECT_FLOAT_EQ(parameter.normalised.back(), 0.0f);
    surface.write_png("slider_bottom.png");
    // Keys step by one; each step is written.
    const size_t writes = parameter.normalised.size();
    // The drag left the slider at 100, so one step up gives 99 and writes 1 - 0.99 = 0.01. The
    // number of writes is compared with the count before the key, since the drag made writes of
    // its own.
    surface.key(kUp);
    EXPECT_EQ(parameter.normalised.size(), writes + 1);
    EXPECT_FLOAT_EQ(parameter.normalised.back(), 0.01f);
}

TEST(Slider, SetPercentWritesTheNormalisedValue) {
    Surface surface;
    RecordingParameter parameter{DT_DOUBLE, "", "0"};
    auto* slider = surface.add(new CMySliderCtrl());
    slider->Watch(&parameter);
    // The percentage is of the value and not a track position: read as a position, 30 would write
    // 0.7.
    slider->SetPercent(30);
    ASSERT_EQ(parameter.normalised.size(), 1u);
    EXPECT_FLOAT_EQ(parameter.normalised[0], 0.3f);
}

class Spin : public ::testing::Test {
protected:
    // The edit and the spin button watch the same parameter, so a step shows in both. The button
    // covers y from 10 to 30, so the tests click at 14 for its upper arrow and at 26 for its lower
    // one.
    void open(const std::string& choices, const std::string& value) {
        parameter = std::make_unique<RecordingParameter>(DT_ENUM, choices, value);
        edit = surface.add(new CMyEdit({10, 10, 60, 30}, DT_ENUM));
        spin = surface.add(new CMySpinButtonCtrl());
        spin->SetRect({60, 10, 78, 30});
        spin->SetBuddy(edit);
        edit->Watch(parameter.get());
        spin->Watch(parameter.get());
        surface.open();
    }
    Surface surface;
    std::unique_ptr<RecordingParameter> parameter;
    CMyEdit* edit = nullptr;
    CMySpinButtonCtrl* spin = nullptr;
};

TEST_F(Spin, StepsWriteEachPositionThroughTheBuddyInPlainDigits) {
    open("range 0,16383", "999");
    EXPECT_EQ(spin->RangeLow(), 0);
    EXPECT_EQ(spin->RangeHigh(), 16383);
    EXPECT_EQ(spin->Position(), 999);
    // Starting from 999 makes the step cross into four digits, where a thousands separator would
    // show.
    surface.click(69, 14);
    EXPECT_EQ(parameter->texts, std::vector<std::string>{"1000"});
    EXPECT_EQ(edit->WindowText(), "1000");
    surface.click(69, 26);
    surface.click(69, 26);
    EXPECT_EQ(parameter->texts, (std::vector<std::string>{"1000", "999", "998"}));
    // The buddy's arrow keys step too.
    edit->SetFocus();
    surface.key(kUp);
    EXPECT_EQ(parameter->texts.back(), "999");
}

TEST_F(Spin, AHeldArrowRepeatsAfterTheDelayAtTheRepeatRateUntilLetGo) {
    open("range 0,100", "10");
    // The press steps once straight away, from 10 to 11. Time then moves only when the test
    // changes now_ms, and a repeat is noticed in idle().
    surface.display.press(69, 14, 0);
    EXPECT_EQ(parameter->texts, std::vector<std::string>{"11"});
    // One millisecond short of the delay nothing more is written; the next millisecond brings
    // "12", and three repeat periods bring 13, 14 and 15.
    surface.now_ms += CMySpinButtonCtrl::kRepeatDelayMs - 1;
    surface.display.idle();
    EXPECT_EQ(parameter->texts.size(), 1u);
    surface.now_ms += 1;
    surface.display.idle();
    EXPECT_EQ(parameter->texts.back(), "12");
    for (int i = 0; i < 3; ++i) {
        surface.now_ms += CMySpinButtonCtrl::kRepeatPeriodMs;
        surface.display.idle();
    }
    EXPECT_EQ(parameter->texts.back(), "15");
    surface.display.release(69, 14, 0);
    // After the release a full second brings no further step, which leaves the five writes from
    // "11" to "15".
    surface.now_ms += 1000;
    surface.display.idle();
    EXPECT_EQ(parameter->texts.back(), "15");
    EXPECT_EQ(parameter->texts.size(), 5u);
}

TEST_F(Spin, TheRangeEndsStopTheStepsAndANotEditableParameterDisablesIt) {
    open("range 0,3", "3");
    // At the top of the range the click writes nothing at all, not even the unchanged "3".
    surface.click(69, 14);
    EXPECT_TRUE(parameter->texts.empty());
    parameter->set_editable(false);
    EXPECT_FALSE(spin->IsEnabled());
    // The lower arrow is used because a step from 3 down to 2 is within the range, so only the
    // disabled state can be what stops it.
    surface.click(69, 26);
    EXPECT_TRUE(parameter->texts.empty());
    parameter->set_editable(true);
    surface.click(69, 26);
    EXPECT_EQ(parameter->texts, std::vector<std::string>{"2"});
}

TEST(SpinUnbound, CountsOneTo128AndOutlivesItsBuddy) {
    Surface surface;
    auto* edit = surface.add(new CMyEdit({10, 10, 60, 30}, DT_ENUM));
    auto* spin = surface.add(new CMySpinButtonCtrl());
    spin->SetRect({60, 10, 78, 30});
    spin->SetBuddy(edit);
    surface.open();
    EXPECT_EQ(spin->Position(), 1);
    surface.click(69, 26);
    EXPECT_EQ(spin->Position(), 1);
    // From 1 it takes 127 steps to reach 128; the remaining ones must leave the position there.
    for (int i = 0; i < 200; ++i)
        spin->Step(1);
    EXPECT_EQ(spin->Position(), 128);
    EXPECT_EQ(edit->WindowText(), "128");
    // The edit is taken out of its parent before it is deleted. The spin button then has to report
    // no buddy, and its next step must change only its own count.
    surface.top.RemoveChild(edit);
    delete edit;
    EXPECT_EQ(spin->Buddy(), nullptr);
    spin->Step(-1);
    EXPECT_EQ(spin->Position(), 127);
    const vl::ui::Size average = spin->Font().average_char;
    // The size follows the font but never falls below 18 by 20.
    EXPECT_EQ(spin->GetPreferredSize(),
              (vl::ui::Size{std::max(average.width, 18), std::max(average.height, 20)}));
}

TEST(LoadBar, PaintsColumnsByTheLoad) {
    const vl::ui::ColourRef face = vl::ui::system_colour(vl::ui::SystemColour::button_face);
    const vl::ui::ColourRef black = vl::ui::rgb(0, 0, 0);
    struct Case {
        float load;
        int coloured;  // columns 0 .. coloured - 1 in the load colour
        vl::ui::ColourRef colour;
    };
    // The colour of the zero row is never compared, since no column lies below 0.
    for (const Case& c : {Case{0.0f, 0, 0}, Case{50.0f, 50, vl::ui::rgb(205, 155, 0)},
                          Case{100.0f, 100, vl::ui::rgb(255, 55, 0)}}) {
        // Each load gets a fresh surface, declared before the bar so that the bar is destroyed
        // first. The bar is created inside the top widget's window, so the surface is opened
        // before that.
        Surface surface{120, 24};
        surface.open();
        vl::gui::CMyCpuLoadWnd bar;
        bar.Create(*surface.top.window(), {0, 0, 110, 22});
        bar.SetLoad(c.load);
        for (int x = 0; x < 100; ++x) {
            // At a load of 50, columns 0 to 49 are coloured, column 50 has the face colour and 51
            // to 99 are black. At 100 the face column would be column 100, past the end of this
            // loop.
            vl::ui::ColourRef expected = black;
            if (x < c.coloured)
                expected = c.colour;
            else if (x == c.coloured)
                expected = face;
            EXPECT_EQ(surface.at(x, 10), expected) << c.load << " column " << x;
        }
        // Column 5 is coloured on row 10 at loads 50 and 100, so the face colour on rows 6 and 15
        // shows that the bar does not reach them; column 104 lies to its right.
        EXPECT_EQ(surface.at(5, 6), face);
        EXPECT_EQ(surface.at(5, 15), face);
        EXPECT_EQ(surface.at(104, 10), face);
    }
}

}  // namespace
