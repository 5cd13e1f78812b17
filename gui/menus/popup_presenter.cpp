/*
 * Works out where a popup goes, trying the other side of its point before clamping.
 */
#include "gui/menus/popup_presenter.h"

#include <algorithm>

namespace vl::gui {

ui::Rect place_popup(ui::Point at, ui::Size size, const ui::Rect& area) {
    int x = at.x;
    int y = at.y;
    if (x + size.width > area.right)
        x = at.x - size.width;
    if (y + size.height > area.bottom)
        y = at.y - size.height;
    // The left and top edges win when the popup is larger than the area.
    x = std::max(area.left, std::min(x, area.right - size.width));
    y = std::max(area.top, std::min(y, area.bottom - size.height));
    return {x, y, x + size.width, y + size.height};
}

}  // namespace vl::gui
