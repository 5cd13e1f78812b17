// How a skin picture is cut into frames and how a control drives it: the geometry a picture
// description (the ".txt" beside the picture) or the picture's archive record gives.
#pragma once

#include <cstdint>

#include "platform/ui/geometry.h"

namespace vl::gui {

enum class PictureType : int32_t { slider = 0, knob = 1, button = 2, bar_graph = 3 };

struct AnimGeometry {
    int32_t segment_count = 5;
    int32_t response_code = 0;
    int32_t second_range = 50;
    int32_t first_range = 0;
    ui::Rect handle_rect{0, 0, 10, 10};
    int32_t frame_width = 10;
    int32_t frame_height = 10;
    int32_t last_frame = -1;
    int32_t type = int32_t(PictureType::knob);

    // After the picture loaded: frames of the described size stacked down the picture, or the
    // whole picture as one frame when no usable size was described.
    void fit_frames(bool frame_size_described, ui::Size picture);
};

}  // namespace vl::gui
