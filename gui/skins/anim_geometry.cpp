/*
 * Settles frame size and last frame index from the loaded picture's size.
 */
#include "gui/skins/anim_geometry.h"

namespace vl::gui {

void AnimGeometry::fit_frames(bool frame_size_described, ui::Size picture) {
    if (frame_size_described && frame_height > 0) {
        // A height of 320 with frames of 32 gives 9; leftover pixels are dropped.
        last_frame = picture.height / frame_height - 1;
        return;
    }
    frame_width = picture.width;
    frame_height = picture.height;
    last_frame = 0;
}

}  // namespace vl::gui
