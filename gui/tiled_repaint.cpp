/*
 * Repaints a child through a small off-screen bitmap that its users share by count. The child's
 * area is cut into tiles, and for each one the window's painting is shifted and clipped to the
 * bitmap, then copied out.
 */
#include "gui/tiled_repaint.h"

#include <algorithm>
#include <memory>

namespace vl::gui {

namespace {

int g_tile_shares = 0;
std::unique_ptr<ui::PixelSurface> g_tile;

}  // namespace

SharedRepaintTile::SharedRepaintTile() {
    // The count is tested before it grows, so only the step from 0 to 1 allocates.
    if (g_tile_shares++ == 0)
        g_tile = std::make_unique<ui::PixelSurface>(kRepaintTileSide, kRepaintTileSide);
}

SharedRepaintTile::~SharedRepaintTile() {
    if (--g_tile_shares == 0)
        g_tile.reset();
}

ui::PixelSurface& SharedRepaintTile::surface() {
    return *g_tile;
}

int SharedRepaintTile::shares() {
    return g_tile_shares;
}

std::vector<ui::Rect> repaint_tiles(ui::Size child) {
    std::vector<ui::Rect> tiles;
    // A 250 x 120 child gives six tiles in two rows; the last is {200, 100, 250, 120}. An empty
    // child gives none.
    for (int y0 = 0; y0 < child.height; y0 += kRepaintTileSide)
        for (int x0 = 0; x0 < child.width; x0 += kRepaintTileSide)
            tiles.push_back({x0, y0, x0 + std::min(kRepaintTileSide, child.width - x0),
                             y0 + std::min(kRepaintTileSide, child.height - y0)});
    return tiles;
}

void repaint_child_in_tiles(ui::DeviceContext& window, SharedRepaintTile& tile,
                            ui::Point child_origin, ui::Size child_size, ui::Point scroll,
                            const std::function<void(ui::DeviceContext&)>& paint_window) {
    ui::DeviceContext memory(tile.surface());
    for (const ui::Rect& part : repaint_tiles(child_size)) {
        const ui::Rect area = part.offset(child_origin.x, child_origin.y);
        // The window point at the tile's corner lands on the tile's top-left pixel.
        const ui::Point previous = memory.offset_viewport_origin(-area.left, -area.top);
        memory.reset_clip();
        memory.intersect_clip_rect(area);
        paint_window(memory);
        window.blit(area.offset(-scroll.x, -scroll.y), tile.surface(), {0, 0});
        // Without this the next tile's offset would add to this one's.
        memory.set_viewport_origin(previous);
    }
}

}  // namespace vl::gui
