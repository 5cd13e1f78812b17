/*
 * Draws the focus frame and, only where that frame is due, the size grip on top of it.
 */
#include "gui/paint_object_decorations.h"

namespace vl::gui {

ui::Rect size_grip_rect(const ui::Rect& bounds) {
    // Bounds of 0, 0, 100, 50 give a grip at 90, 39, 100, 49.
    return {bounds.right - 10, bounds.bottom - 11, bounds.right, bounds.bottom - 1};
}

void paint_focus_and_grip(ui::DeviceContext& dc, const ui::Rect& bounds,
                          const DecorationState& state) {
    if (!state.editable)
        return;
    if (!state.focused && !(state.selected && state.selectable))
        return;
    dc.draw_focus_rect(bounds);
    if (state.size_grip)
        dc.draw_size_grip(size_grip_rect(bounds));
}

}  // namespace vl::gui
