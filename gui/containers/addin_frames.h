// How a skin-picture control with add-ins shows its value: the drawn position computed from the
// normalised value (the frame of a knob or animation strip, the lit height of a bar graph,
// linearly), and the frame or bar drawn from the picture plainly or through a tint.
#pragma once

#include <optional>

#include "gui/skins/anim_bitmap.h"
#include "platform/ui/device_context.h"

namespace vl::gui {

// Knob or animation: the frame's source y; bar graph: the lit height; sliders and buttons 0.
int addin_position(const AnimGeometry& geometry, float value);

// Knob frames and bar graphs at the origin; other picture types draw nothing. With a tint the
// picture's opacity map paints that colour.
void draw_addin_frame(ui::DeviceContext& dc, const CAnimBitmap& picture, int position,
                      std::optional<ui::ColourRef> tint);

}  // namespace vl::gui
