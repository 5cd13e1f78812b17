// 1-pixel and wide pens, polylines, polygons and rectangles, checked against hand-computed pixels.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/device_context.h"
#include "surface_test_support.h"

namespace {

using namespace vl::ui;
using ui_test::PixelSet;

constexpr ColourRef kBlack = 0x000000;
constexpr ColourRef kWhite = 0xFFFFFF;

// A line to draw and the pixels it should leave. They are compared as a set, so the drawing order
// is not tested.
struct LineCase {
    const char* name;
    Point from;
    Point to;
    PixelSet expected;
};

TEST(DeviceContextLines, OnePixelLinesLeaveOutTheirEndPoint) {
    // The shallow and steep cases pin down ties: from (0, 0) to (4, 2) the exact height at x = 1
    // is 0.5 and the pixel stays in row 0, and at x = 3 it is 1.5 and stays in row 1. A line whose
    // two points coincide draws nothing.
    const LineCase cases[] = {
        {"right", {1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"left", {5, 2}, {2, 2}, {{5, 2}, {4, 2}, {3, 2}}},
        {"down", {3, 0}, {3, 3}, {{3, 0}, {3, 1}, {3, 2}}},
        {"diagonal", {0, 0}, {4, 4}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"anti-diagonal", {4, 0}, {0, 4}, {{4, 0}, {3, 1}, {2, 2}, {1, 3}}},
        {"shallow", {0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"steep", {0, 0}, {2, 4}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {"empty", {2, 2}, {2, 2}, {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh surface and context for each case keep pixels and the current position from
        // carrying over.
        PixelSurface surface = ui_test::white_surface(8, 8);
        DeviceContext dc(surface);
        dc.select_pen({PenStyle::solid, 1, kBlack});
        dc.move_to(c.from.x, c.from.y);
        dc.line_to(c.to.x, c.to.y);
        EXPECT_EQ(ui_test::pixels_not(surface, kWhite), c.expected);
        // The position reaches the end point although its pixel is not drawn, so a following
        // line_to starts there and fills it in.
        EXPECT_EQ(dc.current_position(), c.to);
    }
}

TEST(DeviceContextLines, PolylineTouchesEveryCornerOnceAndLeavesOutTheLastPoint) {
    PixelSurface surface = ui_test::white_surface(6, 6);
    DeviceContext dc(surface);
    dc.select_pen({PenStyle::solid, 1, 0x0000FF});
    // The pen is red, yet the pixels are expected black: inverting works on what is on the surface
    // and ignores the pen colour.
    dc.set_line_mode(LineMode::invert);
    const std::vector<Point> points = {{1, 1}, {4, 1}, {4, 4}, {1, 4}, {1, 1}};
    dc.polyline(points);
    // An inverting pen shows any pixel drawn twice; the closed square has twelve edge pixels.
    PixelSet expected;
    // Each pass adds one pixel per side, following the drawing direction. A side has its starting
    // corner and lacks its end corner, which belongs to the next side, so three passes give twelve
    // distinct pixels.
    for (int i = 1; i < 4; ++i) {
        expected.insert({i, 1});
        expected.insert({4, i});
        expected.insert({5 - i, 4});
        expected.insert({1, 5 - i});
    }
    EXPECT_EQ(ui_test::pixels_not(surface, kWhite), expected);
    // White inverted once is black. A corner drawn twice would be white again and already missing
    // from the set above.
    for (const auto& [x, y] : expected)
        EXPECT_EQ(surface.colour_at(x, y), kBlack);
}

TEST(DeviceContextLines, InvertingLineDrawnTwiceLeavesNoTrace) {
    PixelSurface surface(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            surface.set_colour(x, y, rgb(uint8_t(x * 20), uint8_t(y * 20), 77));
    // An independent copy of the pixels, needed because the context draws straight into surface.
    const PixelSurface before = surface;
    DeviceContext dc(surface);
    dc.set_line_mode(LineMode::invert);
    dc.move_to(0, 9);
    dc.line_to(9, 2);
    // Proves that the first pass drew something; otherwise the final comparison would also pass
    // for a line that never appeared. Here rgb(0, 180, 77) turns into rgb(255, 75, 178).
    EXPECT_EQ(surface.colour_at(0, 9), ColourRef(0xFFFFFF) ^ rgb(0, 180, 77));
    // The first line left the position at (9, 2), so it must be reset. Repeating the same
    // direction also repeats the same pixels and leaves out the same end point.
    dc.move_to(0, 9);
    dc.line_to(9, 2);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(surface.colour_at(x, y), before.colour_at(x, y)) << x << "," << y;
}

TEST(DeviceContextLines, XorPenCombinesWithWhatIsThere) {
    PixelSurface surface(4, 1);
    surface.fill(rgb(0x0F, 0xF0, 0x55));
    DeviceContext dc(surface);
    dc.select_pen({PenStyle::solid, 1, rgb(0xFF, 0x0F, 0x05)});
    dc.set_line_mode(LineMode::xor_pen);
    dc.move_to(0, 0);
    dc.line_to(2, 0);
    // By channel: 0F ^ FF = F0, F0 ^ 0F = FF, 55 ^ 05 = 50.
    EXPECT_EQ(surface.colour_at(0, 0), rgb(0xF0, 0xFF, 0x50));
    // The end point at x = 2 keeps its old colour.
    EXPECT_EQ(surface.colour_at(2, 0), rgb(0x0F, 0xF0, 0x55));
}

TEST(DeviceContextLines, WidePenCoversHalfItsWidthAroundTheSegmentWithRoundEnds) {
    PixelSurface surface = ui_test::white_surface(12, 9);
    DeviceContext dc(surface);
    dc.select_pen({PenStyle::solid, 3, kBlack});
    dc.move_to(3, 4);
    dc.line_to(8, 4);
    // Pixel centres within 1.5 of the segment between the centres of (3,4) and (8,4): three
    // rows, one column beyond each end.
    const PixelSet expected = ui_test::rect_pixels(2, 3, 10, 6);
    // The round ends still fill the corners at this width: pixel (2, 3) is about 1.41 from the
    // centre of (3, 4), inside the radius of 1.5. Wider pens need not give a plain rectangle.
    EXPECT_EQ(ui_test::pixels_not(surface, kWhite), expected);
}

TEST(DeviceContextLines, HollowRectangleOutlinesTheInnerEdge) {
    PixelSurface surface = ui_test::white_surface(8, 7);
    DeviceContext dc(surface);
    dc.select_pen({PenStyle::solid, 1, kBlack});
    dc.select_brush(Brush::hollow());
    dc.rectangle({1, 1, 6, 5});
    PixelSet expected = ui_test::rect_pixels(1, 1, 6, 5);
    // Right and bottom are exclusive, so the outline runs along columns 1 and 5 and rows 1 and 4.
    // Removing the interior leaves that one-pixel ring.
    for (const auto& p : ui_test::rect_pixels(2, 2, 5, 4))
        expected.erase(p);
    EXPECT_EQ(ui_test::pixels_not(surface, kWhite), expected);
}

TEST(DeviceContextLines, RectangleFillsItsInsideWithTheBrush) {
    PixelSurface surface = ui_test::white_surface(8, 7);
    DeviceContext dc(surface);
    dc.select_pen({PenStyle::solid, 1, kBlack});
    dc.select_brush(Brush::solid(0x00FF00));
    dc.rectangle({1, 1, 6, 5});
    EXPECT_EQ(surface.colour_at(1, 1), kBlack);
    EXPECT_EQ(surface.colour_at(5, 4), kBlack);
    // Outline and fill together cover the whole rectangle, with no gap between them and nothing
    // outside.
    EXPECT_EQ(ui_test::pixels_not(surface, kWhite), ui_test::rect_pixels(1, 1, 6, 5));
    for (const auto& [x, y] : ui_test::rect_pixels(2, 2, 5, 4))
        EXPECT_EQ(surface.colour_at(x, y), ColourRef(0x00FF00));

    // Without a pen the platform leaves out the right column and the bottom row.
    PixelSurface bare = ui_test::white_surface(8, 7);
    DeviceContext plain(bare);
    plain.select_pen({PenStyle::null, 1, kBlack});
    plain.select_brush(Brush::solid(0x00FF00));
    plain.rectangle({1, 1, 6, 5});
    // Compared with the drawing above, column 5 and row 4 are gone, leaving columns 1 to 4 and
    // rows 1 to 3.
    EXPECT_EQ(ui_test::pixels_not(bare, kWhite), ui_test::rect_pixels(1, 1, 5, 4));
}

TEST(DeviceContextLines, PolygonFillsPixelsWhoseCentresAreInside) {
    PixelSurface surface = ui_test::white_surface(8, 8);
    DeviceContext dc(surface);
    // Without a pen the fill alone decides which pixels change.
    dc.select_pen({PenStyle::null, 1, kBlack});
    dc.select_brush(Brush::solid(rgb(0, 155, 0)));
    const std::vector<Point> triangle = {{0, 0}, {6, 0}, {0, 6}};
    dc.polygon(triangle);
    // Centre (x + 0.5, y + 0.5) inside x + y < 6.
    PixelSet expected;
    // Adding the two halves turns x + y < 6 into x + y < 5 for whole pixels. Those with x + y = 5
    // have their centres exactly on the slanted edge and stay out, so row 0 has five pixels and
    // row 5 none.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x + y < 5; ++x)
            expected.insert({x, y});
    EXPECT_EQ(ui_test::pixels_not(surface, kWhite), expected);
    EXPECT_EQ(surface.colour_at(0, 0), rgb(0, 155, 0));
}

}  // namespace
