// The colour a tinted bitmap control paints through its grey-level picture: hue, saturation and
// brightness (each 0 to 1) turned into red, green and blue, then each raised to 1/2.2 (in single
// precision, as the control computes it) and packed red-low.
#pragma once

#include "platform/ui/colour.h"

namespace vl::gui {

ui::ColourRef tint_colour(float hue, float saturation, float brightness);

}  // namespace vl::gui
