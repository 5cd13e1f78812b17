// The demo's own skin, stored in the project so its panel looks the same on every machine: a
// dark tiled background, a knob drawn frame by frame for the "Wet" slider, and white labels.
#pragma once

#include "document/skin_info.h"

namespace demo {

inline constexpr int kKnobSide = 40;
// An odd count: the middle of the range has a frame of its own, pointing straight up.
inline constexpr int kKnobFrames = 49;

// One "default" skin with the pictures "background" and "knob_med" and the font category
// "control_label".
StoredSkinList demo_skins();

}  // namespace demo
