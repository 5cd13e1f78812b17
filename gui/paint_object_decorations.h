// What a windowless visual draws over its own image by default: the dotted focus frame while it
// has the focus (or is selected and selectable) in an editable layout, and the size grip of a
// resizable one.
#pragma once

#include "platform/ui/device_context.h"
#include "platform/ui/geometry.h"

namespace vl::gui {

struct DecorationState {
    bool editable = false;
    bool focused = false;
    bool selected = false;
    bool selectable = false;
    bool size_grip = false;
};

// The grip's 10 x 10 square, one pixel above the bottom edge of the bounds.
ui::Rect size_grip_rect(const ui::Rect& bounds);

void paint_focus_and_grip(ui::DeviceContext& dc, const ui::Rect& bounds,
                          const DecorationState& state);

}  // namespace vl::gui
