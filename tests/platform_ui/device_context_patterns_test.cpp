// The raster operations defined to the pixel: focus and drag frames, the XOR pattern band, hatch
// brushes and the size grip.
#include <gtest/gtest.h>

#include "platform/ui/device_context.h"
#include "platform/ui/system_colours.h"
#include "surface_test_support.h"

namespace {

using namespace vl::ui;
using ui_test::PixelSet;

constexpr ColourRef kWhite = 0xFFFFFF;

// Computes the expected dotted frame in device coordinates: the pixels within thickness of the
// edge of r whose x + y is even. Right and bottom are exclusive, as in the rectangles passed to
// the context.
PixelSet halftone_frame(const Rect& r, int thickness) {
    PixelSet set;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            // For {1, 1, 7, 5} and thickness 1, the inner part is columns 2 to 5 and rows 2 to 3.
            const bool inner = x >= r.left + thickness && x < r.right - thickness &&
                               y >= r.top + thickness && y < r.bottom - thickness;
            if (!inner && (x + y) % 2 == 0)
                set.insert({x, y});
        }
    return set;
}

TEST(DeviceContextPatterns, FocusRectangleInvertsEveryOtherFramePixelAndUndoesItself) {
    PixelSurface surface = ui_test::white_surface(9, 7);
    DeviceContext dc(surface);
    dc.draw_focus_rect({1, 1, 7, 5});
    // Listed by hand so that this test does not depend on halftone_frame. Corner (6, 1) is absent
    // because its sum is odd.
    const PixelSet expected = {{1, 1}, {3, 1}, {5, 1}, {2, 4}, {4, 4}, {6, 4}, {1, 3}, {6, 2}};
    EXPECT_EQ(ui_test::pixels_not(surface, kWhite), expected);
    EXPECT_EQ(surface.colour_at(1, 1), ColourRef(0));
    // Inverting the same pixels again restores them, which holds only if the dots fall in the same
    // places on both calls.
    dc.draw_focus_rect({1, 1, 7, 5});
    EXPECT_TRUE(ui_test::pixels_not(surface, kWhite).empty());
}

TEST(DeviceContextPatterns, FocusDotsFollowTheDeviceGridUnderAnOrigin) {
    PixelSurface surface = ui_test::white_surface(9, 7);
    DeviceContext dc(surface);
    dc.offset_viewport_origin(1, 0);
    dc.draw_focus_rect({0, 1, 6, 5});
    // The origin moves the logical rectangle to {1, 1, 7, 5} on the device. Logical (0, 1) has an
    // odd sum but lands on (1, 1) and is drawn, so the dots follow device parity and frames drawn
    // under different origins line up.
    EXPECT_EQ(ui_test::pixels_not(surface, kWhite), halftone_frame({1, 1, 7, 5}, 1));
}

TEST(DeviceContextPatterns, DragRectangleOfThicknessTwo) {
    PixelSurface surface = ui_test::white_surface(12, 10);
    DeviceContext dc(surface);
    dc.draw_drag_rect({1, 1, 11, 9}, 2);
    // The frame is two pixels deep, leaving columns 3 to 8 and rows 3 to 6 untouched.
    EXPECT_EQ(ui_test::pixels_not(surface, kWhite), halftone_frame({1, 1, 11, 9}, 2));
    dc.draw_drag_rect({1, 1, 11, 9}, 2);
    EXPECT_TRUE(ui_test::pixels_not(surface, kWhite).empty());
}

TEST(DeviceContextPatterns, BandPatternInvertsAQuarterOfItsPixels) {
    // Rows alternately 0x11 and 0x44: every fourth pixel, shifted by two on alternate rows.
    MonoPattern8 band;
    // The highest bit is the leftmost column, so 0x11 sets columns 3 and 7, and 0x44 sets columns
    // 1 and 5.
    for (int row = 0; row < 8; ++row)
        band.rows[size_t(row)] = row % 2 == 0 ? 0x11 : 0x44;
    PixelSurface surface = ui_test::white_surface(20, 10);
    DeviceContext dc(surface);
    dc.offset_viewport_origin(2, 1);
    dc.xor_pattern({0, 0, 8, 8}, band);
    // Starting at 8, a whole tile further on, continues the pattern without a seam, so x % 8
    // describes both calls.
    dc.xor_pattern({8, 0, 13, 8}, band);  // the last tile cut to 5 pixels
    PixelSet expected;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 13; ++x) {
            const int bit_column = x % 8;
            const bool set = y % 2 == 0 ? (bit_column == 3 || bit_column == 7)
                                        : (bit_column == 1 || bit_column == 5);
            if (set)
                expected.insert({x + 2, y + 1});
        }
    EXPECT_EQ(ui_test::pixels_not(surface, kWhite), expected);
    // Each row has three pixels: columns 3, 7 and 11 on even rows, and 1, 5 and 9 on odd ones.
    // This guards the expected set itself.
    EXPECT_EQ(expected.size(), size_t(8 * 3));
    // Logical (3, 0) under the origin (2, 1).
    EXPECT_EQ(surface.colour_at(5, 1), ColourRef(0));
}

TEST(DeviceContextPatterns, BandPatternTakesTheTextAndBackgroundColours) {
    MonoPattern8 all_ones;
    all_ones.rows.fill(0xFF);
    PixelSurface surface(8, 8);
    surface.fill(rgb(0x10, 0x20, 0x30));
    DeviceContext dc(surface);
    dc.set_text_colour(rgb(1, 2, 3));
    dc.set_background_colour(rgb(0x0F, 0x0F, 0x0F));
    dc.xor_pattern({0, 0, 8, 8}, all_ones);
    // Set bits take the background colour: 10 ^ 0F = 1F, 20 ^ 0F = 2F, 30 ^ 0F = 3F. With the text
    // colour the result would be 11, 22, 33.
    EXPECT_EQ(surface.colour_at(4, 4), rgb(0x1F, 0x2F, 0x3F));
}

TEST(DeviceContextPatterns, DiagonalCrossHatchInGreyOverAnOpaqueOrTransparentBackground) {
    const ColourRef grey = rgb(100, 100, 100);
    for (const BackgroundMode mode : {BackgroundMode::opaque, BackgroundMode::transparent}) {
        PixelSurface surface(16, 16);
        surface.fill(rgb(1, 2, 3));
        DeviceContext dc(surface);
        dc.set_background_mode(mode);
        dc.set_background_colour(kWhite);
        dc.fill_rect({3, 3, 13, 13}, Brush::hatched(HatchStyle::diagonal_cross, grey));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool inside = x >= 3 && x < 13 && y >= 3 && y < 13;
                // Lines are placed by device coordinates, not from the rectangle's corner at (3,
                // 3). Where x < y the difference is negative, but the remainder of a multiple of 8
                // is still 0, so the test holds on both sides of the diagonal.
                const bool line = (x - y) % 8 == 0 || (x + y) % 8 == 7;
                // Pixels outside the rectangle keep the old colour, as do the gaps between lines
                // in transparent mode.
                ColourRef expected = rgb(1, 2, 3);
                if (inside && line)
                    expected = grey;
                else if (inside && mode == BackgroundMode::opaque)
                    expected = kWhite;
                ASSERT_EQ(surface.colour_at(x, y), expected) << x << "," << y;
            }
    }
}

TEST(DeviceContextPatterns, SizeGripRidgesFromTheCorner) {
    PixelSurface surface = ui_test::white_surface(20, 20);
    DeviceContext dc(surface);
    dc.draw_size_grip({10, 9, 20, 19});
    // Read from the system colours, so the test checks where each shade goes and not its value.
    const ColourRef face = system_colour(SystemColour::button_face);
    const ColourRef light = system_colour(SystemColour::button_highlight);
    const ColourRef shadow = system_colour(SystemColour::button_shadow);
    struct Probe {
        int x, y;
        ColourRef colour;
    };
    // Shade depends on x + y, so equal sums match: (18, 18) and (19, 17) are both light, (12, 18)
    // and (19, 11) both shadow. Going left along row 18 from the corner, face, light, shadow,
    // shadow occurs twice, then face fills the rest. The last two probes lie just outside the
    // rectangle and must stay white.
    const Probe probes[] = {
        {19, 18, face},   {18, 18, light}, {19, 17, light},  {17, 18, shadow}, {16, 18, shadow},
        {15, 18, face},   {14, 18, light}, {13, 18, shadow}, {12, 18, shadow}, {11, 18, face},
        {10, 18, face},   {10, 9, face},   {19, 9, face},    {18, 10, face},   {19, 11, shadow},
        {19, 19, kWhite}, {9, 18, kWhite},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(surface.colour_at(p.x, p.y), p.colour) << p.x << "," << p.y;
}

}  // namespace
