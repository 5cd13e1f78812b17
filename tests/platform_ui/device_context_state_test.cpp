// Origin stack, clipping, pixels and blits of the device context.
#include <gtest/gtest.h>

#include "platform/ui/device_context.h"
#include "surface_test_support.h"

namespace {

using namespace vl::ui;

constexpr ColourRef kWhite = 0xFFFFFF;

TEST(DeviceContextState, OriginStackRestoresEverythingSavedAtALevel) {
    PixelSurface surface(10, 10);
    DeviceContext dc(surface);
    dc.set_viewport_origin({2, 3});
    // The returned level is kept so that one restore can undo this save together with later ones.
    const int level = dc.save();
    dc.offset_viewport_origin(4, 1);
    dc.intersect_clip_rect({0, 0, 2, 2});
    dc.set_text_colour(0x123456);
    EXPECT_EQ(dc.viewport_origin(), (Point{6, 4}));
    EXPECT_EQ(dc.clip_box(), (Rect{0, 0, 2, 2}));
    // This level is not kept: restoring the earlier one must discard it as well.
    dc.save();
    dc.offset_viewport_origin(1, 1);
    dc.restore(level);
    EXPECT_EQ(dc.viewport_origin(), (Point{2, 3}));
    // The clip is back to the whole 10 x 10 surface, which in logical coordinates from the origin
    // (2, 3) runs from (-2, -3) to (8, 7).
    EXPECT_EQ(dc.clip_box(), (Rect{-2, -3, 8, 7}));
    EXPECT_EQ(dc.text_colour(), ColourRef(0));
}

TEST(DeviceContextState, ClipBoxAndRectVisibleAreLogical) {
    PixelSurface surface(100, 100);
    DeviceContext dc(surface);
    dc.offset_viewport_origin(-100, -200);  // a tile of a larger window
    dc.reset_clip();
    dc.intersect_clip_rect({130, 210, 230, 310});
    // The surface covers logical 100 to 200 across and 200 to 300 down, so the requested right
    // edge 230 and bottom edge 310 are cut to 200 and 300.
    EXPECT_EQ(dc.clip_box(), (Rect{130, 210, 200, 300}));
    // Overlapping the last five columns and rows is enough to be visible. The next two rectangles
    // merely touch the clip, one starting at its right edge and one ending at its left; with
    // exclusive right edges they share no pixel with it.
    EXPECT_TRUE(dc.rect_visible({195, 295, 250, 350}));
    EXPECT_FALSE(dc.rect_visible({200, 210, 250, 350}));
    EXPECT_FALSE(dc.rect_visible({0, 0, 130, 400}));
}

TEST(DeviceContextState, DrawingStaysInsideTheClip) {
    PixelSurface surface = ui_test::white_surface(10, 10);
    DeviceContext dc(surface);
    dc.intersect_clip_rect({2, 2, 6, 5});
    // The fill overlaps the clip and must be cut to it, while the line in row 7 and the pixel at
    // (8, 8) lie wholly outside and must leave nothing.
    dc.fill_solid_rect({0, 0, 10, 10}, 0);
    dc.move_to(0, 7);
    dc.line_to(10, 7);
    dc.set_pixel(8, 8, 0);
    EXPECT_EQ(ui_test::pixels_not(surface, kWhite), ui_test::rect_pixels(2, 2, 6, 5));
}

TEST(DeviceContextState, BlitsClipTheSourceToItsSurface) {
    PixelSurface source(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            source.set_colour(x, y, rgb(uint8_t(10 * x + 1), uint8_t(10 * y + 1), 0xF0));
    PixelSurface surface = ui_test::white_surface(8, 8);
    DeviceContext dc(surface);
    dc.offset_viewport_origin(1, 1);
    // Asks for 4 x 4 from (1, 0): only the 2 x 2 the source has arrive.
    dc.blit({2, 2, 6, 6}, source, {1, 0});
    // From column 1 the source has two columns left, and it has two rows. The origin moves the
    // target corner from (2, 2) to (3, 3), and the rest of the requested area stays white.
    EXPECT_EQ(ui_test::pixels_not(surface, kWhite), ui_test::rect_pixels(3, 3, 5, 5));
    EXPECT_EQ(surface.colour_at(3, 3), source.colour_at(1, 0));
    EXPECT_EQ(surface.colour_at(4, 4), source.colour_at(2, 1));
}

TEST(DeviceContextState, BlitOperations) {
    struct Case {
        BlitOp op;
        ColourRef expected;
    };
    const ColourRef under = rgb(0xF0, 0x0F, 0x55);
    const ColourRef over = rgb(0x3C, 0x3C, 0xFF);
    // The red bytes, F0 under and 3C over, give a different result for each operation: 3C copied,
    // 30 for and, FC for or, CC for xor.
    const Case cases[] = {
        {BlitOp::copy, over},
        {BlitOp::and_source, rgb(0x30, 0x0C, 0x55)},
        {BlitOp::or_source, rgb(0xFC, 0x3F, 0xFF)},
        {BlitOp::xor_source, rgb(0xCC, 0x33, 0xAA)},
    };
    for (const Case& c : cases) {
        PixelSurface source(1, 1);
        source.fill(over);
        PixelSurface surface(1, 1);
        surface.fill(under);
        DeviceContext dc(surface);
        dc.blit({0, 0, 1, 1}, source, {0, 0}, c.op);
        // The cast is needed because a scoped enum has no stream output of its own.
        EXPECT_EQ(surface.colour_at(0, 0), c.expected) << int(c.op);
    }
}

TEST(DeviceContextState, ColourKeyedBlitLeavesKeyPixelsOut) {
    PixelSurface source(3, 1);
    source.set_colour(0, 0, 0xFF00FF);
    source.set_colour(1, 0, 0x000080);
    source.set_colour(2, 0, 0xFF00FF);
    PixelSurface surface = ui_test::white_surface(3, 1);
    DeviceContext dc(surface);
    // The key is compared with source pixels, not with the surface: where the source is 0xFF00FF,
    // the white underneath stays.
    dc.blit_colour_keyed({0, 0, 3, 1}, source, {0, 0}, 0xFF00FF);
    EXPECT_EQ(surface.colour_at(0, 0), kWhite);
    EXPECT_EQ(surface.colour_at(1, 0), ColourRef(0x000080));
    EXPECT_EQ(surface.colour_at(2, 0), kWhite);
}

TEST(DeviceContextState, ColourValuesKeepRedInTheLowByte) {
    PixelSurface surface(1, 1);
    surface.set_colour(0, 0, 0x0000FF);
    // A ColourRef has red in its low byte, while a stored Pixel has it in bits 16 to 23. Code that
    // writes to data() directly must therefore swap red and blue, as set_colour does.
    EXPECT_EQ(surface.data()[0], Pixel(0x00FF0000));
    EXPECT_EQ(surface.colour_at(0, 0), rgb(255, 0, 0));
}

}  // namespace
