// The tiled off-screen repaint of one child: the tiles it takes and the pixels it leaves, which
// must be those of painting the window straight.
#include <gtest/gtest.h>

#include <vector>

#include "gui/tiled_repaint.h"

namespace {

using namespace vl;
using namespace vl::gui;

// Window content that depends on every coordinate: a background, a framed child and a line.
void paint_window(ui::DeviceContext& dc) {
    const ui::Rect clip = dc.clip_box();
    for (int y = clip.top; y < clip.bottom; ++y)
        for (int x = clip.left; x < clip.right; ++x)
            dc.set_pixel(x, y, ui::rgb(uint8_t(x), uint8_t(y), uint8_t(x ^ y)));
    dc.select_pen({ui::PenStyle::solid, 1, 0});
    dc.select_brush(ui::Brush::solid(0xFFFFFF));
    dc.rectangle({40, 30, 290, 150});
    dc.move_to(0, 0);
    dc.line_to(320, 170);
}

TEST(TiledRepaint, AChild250By120TakesSixTiles) {
    const std::vector<ui::Rect> tiles = repaint_tiles({250, 120});
    const std::vector<ui::Rect> expected = {
        {0, 0, 100, 100},   {100, 0, 200, 100},   {200, 0, 250, 100},
        {0, 100, 100, 120}, {100, 100, 200, 120}, {200, 100, 250, 120},
    };
    EXPECT_EQ(tiles, expected);
    EXPECT_TRUE(repaint_tiles({0, 50}).empty());
}

TEST(TiledRepaint, TilesLeaveThePixelsOfAStraightPaintAndNothingElse) {
    const ui::Point scroll{7, 3};
    // What the window shows when painted straight: its content moved by the scroll offset.
    ui::PixelSurface straight(320, 200);
    {
        ui::DeviceContext dc(straight);
        dc.set_viewport_origin({-scroll.x, -scroll.y});
        paint_window(dc);
    }
    ui::PixelSurface window(320, 200);
    window.fill(ui::rgb(9, 9, 9));
    ui::DeviceContext window_dc(window);
    SharedRepaintTile tile;
    std::vector<ui::Rect> clips;
    repaint_child_in_tiles(window_dc, tile, {40, 30}, {250, 120}, scroll,
                           [&](ui::DeviceContext& dc) {
                               clips.push_back(dc.clip_box());
                               paint_window(dc);
                           });
    ASSERT_EQ(clips.size(), 6u);
    EXPECT_EQ(clips[0], (ui::Rect{40, 30, 140, 130}));
    EXPECT_EQ(clips[5], (ui::Rect{240, 130, 290, 150}));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool child = x >= 40 - scroll.x && x < 290 - scroll.x && y >= 30 - scroll.y &&
                               y < 150 - scroll.y;
            ASSERT_EQ(window.colour_at(x, y), child ? straight.colour_at(x, y) : ui::rgb(9, 9, 9))
                << x << "," << y;
        }
}

TEST(TiledRepaint, TheTileLivesWhileAnyShareDoes) {
    EXPECT_EQ(SharedRepaintTile::shares(), 0);
    {
        SharedRepaintTile first;
        ui::PixelSurface* surface = &first.surface();
        {
            SharedRepaintTile second;
            EXPECT_EQ(&second.surface(), surface);
            EXPECT_EQ(SharedRepaintTile::shares(), 2);
        }
        EXPECT_EQ(surface->width(), kRepaintTileSide);
        EXPECT_EQ(SharedRepaintTile::shares(), 1);
    }
    EXPECT_EQ(SharedRepaintTile::shares(), 0);
}

}  // namespace
