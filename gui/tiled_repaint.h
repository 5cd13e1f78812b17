// The flicker-free repaint of one child of a window-backed visual: the window's content is
// painted into one shared 100 x 100 off-screen tile at a time, clipped to the tile, and each tile
// is copied to the window, so a change shows at once without an off-screen bitmap of the
// child's size.
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/device_context.h"
#include "platform/ui/geometry.h"
#include "platform/ui/pixel_surface.h"

namespace vl::gui {

inline constexpr int kRepaintTileSide = 100;

// A share of the one tile bitmap: the first share made creates it, the last one gone deletes it.
// Every window-backed visual holds one. GUI thread only.
class SharedRepaintTile {
public:
    SharedRepaintTile();
    ~SharedRepaintTile();
    SharedRepaintTile(const SharedRepaintTile&) = delete;
    SharedRepaintTile& operator=(const SharedRepaintTile&) = delete;

    ui::PixelSurface& surface();
    static int shares();
};

// The tiles covering a child of the given size, in the child's coordinates: rows from the
// top, tiles left to right, each at most 100 x 100.
std::vector<ui::Rect> repaint_tiles(ui::Size child);

// Paints the window's content (its background, then its children, through paint_window, in the
// window's own coordinates) for the area of a child at child_origin, tile by tile, and copies
// each tile to the window at its place less the scroll offset.
void repaint_child_in_tiles(ui::DeviceContext& window, SharedRepaintTile& tile,
                            ui::Point child_origin, ui::Size child_size, ui::Point scroll,
                            const std::function<void(ui::DeviceContext&)>& paint_window);

}  // namespace vl::gui
