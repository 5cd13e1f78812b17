// Antialiased strokes drawn by cairo into the device context's pixels. Edge pixels are
// antialiased, so they are checked within a stated tolerance; pixels the stroke covers fully or
// misses entirely are exact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/ui/antialiased_drawing.h"
#include "platform/ui/device_context.h"
#include "surface_test_support.h"

namespace {

using namespace vl::ui;

constexpr ColourRef kWhite = 0xFFFFFF;
// Channel difference allowed on antialiased pixels: cairo samples coverage on a sub-pixel grid.
constexpr int kAntialiasTolerance = 10;

void expect_near_colour(ColourRef actual, ColourRef expected, int x, int y) {
    EXPECT_LE(std::abs(red_of(actual) - red_of(expected)), kAntialiasTolerance) << x << "," << y;
    EXPECT_LE(std::abs(green_of(actual) - green_of(expected)), kAntialiasTolerance)
        << x << "," << y;
    EXPECT_LE(std::abs(blue_of(actual) - blue_of(expected)), kAntialiasTolerance) << x << "," << y;
}

TEST(AntialiasedStroke, IsAvailableSoThePanelTakesTheAntialiasedPaths) {
    static_assert(antialiased_drawing_available());
}

TEST(AntialiasedStroke, OpaqueStrokeCoversItsWidthWithFlatEnds) {
    PixelSurface surface = ui_test::white_surface(16, 10);
    DeviceContext dc(surface);
    const std::vector<PointF> points = {{2, 5}, {12, 5}};
    dc.stroke_antialiased(points, 2.0f, {255, rgb(255, 0, 0)});
    for (int x = 2; x < 12; ++x) {
        EXPECT_EQ(surface.colour_at(x, 4), rgb(255, 0, 0)) << x;
        EXPECT_EQ(surface.colour_at(x, 5), rgb(255, 0, 0)) << x;
        EXPECT_EQ(surface.colour_at(x, 3), kWhite) << x;
        EXPECT_EQ(surface.colour_at(x, 6), kWhite) << x;
    }
    EXPECT_EQ(surface.colour_at(1, 5), kWhite);
    EXPECT_EQ(surface.colour_at(12, 5), kWhite);
}

TEST(AntialiasedStroke, HalfCoveredRowsAndAlphaBlend) {
    PixelSurface surface = ui_test::white_surface(16, 10);
    DeviceContext dc(surface);
    // Width 1 centred on y = 5: rows 4 and 5 each half covered.
    const std::vector<PointF> points = {{2, 5}, {12, 5}};
    dc.stroke_antialiased(points, 1.0f, {255, rgb(0, 0, 0)});
    expect_near_colour(surface.colour_at(6, 4), rgb(128, 128, 128), 6, 4);
    expect_near_colour(surface.colour_at(6, 5), rgb(128, 128, 128), 6, 5);

    PixelSurface translucent = ui_test::white_surface(16, 10);
    DeviceContext wire(translucent);
    // A wire's translucency: 143 of 255 over white.
    const std::vector<PointF> across = {{0, 3}, {16, 3}};
    wire.stroke_antialiased(across, 2.0f, {143, rgb(0, 0, 255)});
    const int kept = 255 - (255 * 143 + 127) / 255;
    expect_near_colour(translucent.colour_at(8, 2), rgb(uint8_t(kept), uint8_t(kept), 255), 8, 2);
}

TEST(AntialiasedStroke, FollowsTheOriginAndStaysInTheClip) {
    PixelSurface surface = ui_test::white_surface(20, 20);
    DeviceContext dc(surface);
    dc.set_viewport_origin({5, 5});
    dc.intersect_clip_rect({0, 0, 5, 20});
    const std::vector<PointF> points = {{0, 2}, {10, 2}, {10, 12}};
    dc.stroke_antialiased(points, 4.0f, {255, 0});
    for (const auto& [x, y] : ui_test::pixels_not(surface, kWhite)) {
        EXPECT_GE(x, 5);
        EXPECT_LT(x, 10);
        EXPECT_GE(y, 5);
    }
    EXPECT_EQ(surface.colour_at(7, 6), ColourRef(0));
    EXPECT_EQ(surface.colour_at(7, 8), ColourRef(0));
    EXPECT_EQ(surface.colour_at(12, 7), kWhite);
}

TEST(AntialiasedStroke, RoundJoinFillsTheOuterCorner) {
    PixelSurface surface = ui_test::white_surface(30, 30);
    DeviceContext dc(surface);
    const std::vector<PointF> points = {{5, 10}, {20, 10}, {20, 25}};
    dc.stroke_antialiased(points, 8.0f, {255, 0});
    // Outer corner of the join at (20 + 4, 10 - 4): a mitre would fill it, a round join leaves
    // it out; a point at distance 3 from the vertex along the diagonal is inside either way.
    EXPECT_EQ(surface.colour_at(23, 6), kWhite);
    EXPECT_EQ(surface.colour_at(22, 8), ColourRef(0));
}

}  // namespace
