// The rotary switch layout as a pure function: one column of labels on the right while they fit
// the circle, two columns (the first half top to bottom on the right, the second bottom to top
// on the left) when they do not, positions counted from the lowest to the highest value, and
// the knob's frame mapping, ticks and label corners.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/widgets/rotary_switch_layout.h"

namespace {

using vl::gui::layout_rotary_switch;
using vl::gui::RotarySwitchLayout;

constexpr float kPi = 3.1415927f;

std::vector<vl::ui::Size> labels(size_t count, vl::ui::Size size = {20, 12}) {
    return std::vector<vl::ui::Size>(count, size);
}

TEST(RotaryLayout, FourEntriesAtSize12UseOneColumnSpreadOverTheHeight) {
    const RotarySwitchLayout layout = layout_rotary_switch("A,B,C,D", 12, {30, 30}, labels(4));
    EXPECT_FALSE(layout.two_columns);
    EXPECT_EQ(layout.positions, 4);
    EXPECT_EQ(layout.rows, 4);
    EXPECT_FLOAT_EQ(layout.radius, 35.0f);
    // Y was 18; few labels are spread: H = 2R / E = 17.5.
    EXPECT_FLOAT_EQ(layout.row_height, 17.5f);
    EXPECT_FLOAT_EQ(layout.half_height, 26.25f);
    EXPECT_FLOAT_EQ(layout.start_angle, -std::asin(26.25f / 35.0f));
    EXPECT_FLOAT_EQ(layout.angle_step, -2.0f * layout.start_angle / 3.0f);
    EXPECT_FLOAT_EQ(layout.knob_offset, layout.start_angle / (2.0f * kPi));
    EXPECT_FLOAT_EQ(layout.knob_scale, layout.angle_step * 3.0f / (2.0f * kPi));
    EXPECT_EQ(layout.knob, (vl::ui::Rect{-15, -15, 15, 15}));
    ASSERT_EQ(layout.labels.size(), 4u);
    // Top to bottom on the right: x = X + 4 with X = sqrt(R^2 - Yt^2), y = Yt - 6.
    for (size_t t = 0; t < 4; ++t) {
        const float yt = (float(t) - 1.5f) * 17.5f;
        const float x = std::sqrt(35.0f * 35.0f - yt * yt);
        EXPECT_EQ(layout.labels[t].top_left.x, int(x + 4.0f)) << t;
        EXPECT_EQ(layout.labels[t].top_left.y, int(yt - 6.0f)) << t;
        // Each tick starts at 0.4 of the knob's width from the centre.
        const float a = float(t) * layout.angle_step + layout.start_angle;
        EXPECT_EQ(layout.labels[t].tick.front(),
                  (vl::ui::Point{int(12.0f * std::cos(a)), int(12.0f * std::sin(a))}));
    }
    EXPECT_EQ(layout.labels[2].name, "C");
}

TEST(RotaryLayout, TwelveEntriesUseTwoColumnsOfSixTheSecondFromTheBottomUpOnTheLeft) {
    const RotarySwitchLayout layout =
        layout_rotary_switch("a,b,c,d,e,f,g,h,i,j,k,l", 12, {30, 30}, labels(12));
    EXPECT_TRUE(layout.two_columns);
    EXPECT_EQ(layout.rows, 6);
    EXPECT_FLOAT_EQ(layout.half_height, 30.0f);
    EXPECT_FLOAT_EQ(layout.radius, 36.0f);
    EXPECT_FLOAT_EQ(layout.angle_step, kPi / 6.0f);
    EXPECT_FLOAT_EQ(layout.start_angle, -kPi / 6.0f * 2.5f);
    for (int t = 0; t < 6; ++t) {
        EXPECT_GT(layout.labels[size_t(t)].top_left.x, 0) << t;
        EXPECT_LT(layout.labels[size_t(6 + t)].top_left.x, 0) << t;
    }
    // Right column downwards, left column upwards.
    EXPECT_LT(layout.labels[0].top_left.y, layout.labels[5].top_left.y);
    EXPECT_GT(layout.labels[6].top_left.y, layout.labels[11].top_left.y);
    // The left column mirrors the right one row for row: t = 6 sits level with t = 5.
    EXPECT_EQ(layout.labels[6].top_left.y, layout.labels[5].top_left.y);
}

TEST(RotaryLayout, PositionsComeFromTheLowestAndHighestValueLabelsFromListOrder) {
    struct Case {
        const char* list;
        int positions;
        size_t labels;
    };
    for (const Case& c : {Case{"range 1,3", 3, 3}, Case{"Off=0,Max=5", 6, 2}, Case{"One", 1, 1}}) {
        const RotarySwitchLayout layout = layout_rotary_switch(c.list, 12, {30, 30}, labels(6));
        EXPECT_EQ(layout.positions, c.positions) << c.list;
        EXPECT_EQ(layout.labels.size(), c.labels) << c.list;
    }
    const RotarySwitchLayout single = layout_rotary_switch("One", 12, {30, 30}, labels(1));
    EXPECT_FLOAT_EQ(single.angle_step, 0.0f);
    EXPECT_FLOAT_EQ(single.start_angle, 0.0f);
}

TEST(RotaryLayout, NormalisingMovesTheSmallestLeftAndTopToZero) {
    RotarySwitchLayout layout =
        layout_rotary_switch("a,b,c,d,e,f,g,h,i,j,k,l", 12, {30, 30}, labels(12));
    const vl::ui::Point before = layout.labels[3].top_left;
    const vl::ui::Rect knob = layout.knob;
    layout.NormaliseOrigin();
    int left = layout.knob.left;
    int top = layout.knob.top;
    for (const RotarySwitchLayout::Label& label : layout.labels) {
        left = std::min(left, label.top_left.x);
        top = std::min(top, label.top_left.y);
        for (const vl::ui::Point& p : label.tick) {
            EXPECT_GE(p.x, 0);
            EXPECT_GE(p.y, 0);
        }
    }
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(layout.labels[3].top_left.x - before.x, layout.knob.left - knob.left);
}

}  // namespace
