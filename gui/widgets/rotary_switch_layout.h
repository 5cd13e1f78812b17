// Where a List Entry's rotary switch puts its knob, labels and tick lines: the knob centred on
// the origin, each entry's label on a circle around it (one column to the right, or two when
// they do not fit, the second from the bottom up on the left), a tick from the knob toward each
// label, bent to run level into the label's row. Pure arithmetic in single precision, as the
// layout is defined; the rotary looks place their widgets from it.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/geometry.h"

namespace vl::gui {

struct RotarySwitchLayout {
    struct Label {
        std::string name;
        ui::Point top_left;
        // The tick: inner point, then the outer point or the bend, then the row's end.
        std::vector<ui::Point> tick;
    };

    int positions = 0;  // N: highest - lowest value + 1
    int rows = 0;       // E: labels in the (first) column
    bool two_columns = false;
    float radius = 35.0f;      // R
    float row_height = 0.0f;   // H (after spreading few labels over the height)
    float half_height = 0.0f;  // Y
    float angle_step = 0.0f;   // A, radians
    float start_angle = 0.0f;  // B, radians, 0 pointing right, clockwise on screen
    // The knob's frames: offset and scale of its normalised value.
    float knob_offset = 0.0f;
    float knob_scale = 0.0f;
    ui::Rect knob;
    std::vector<Label> labels;

    // Everything moved so that the smallest left and top become 0.
    void NormaliseOrigin();
};

// The layout for a choice list with the "switch_label" font's point size, the knob's preferred
// size and each entry's label size (in list order; missing ones count as 0 x 0).
RotarySwitchLayout layout_rotary_switch(const std::string& choice_list, int label_point_size,
                                        ui::Size knob, const std::vector<ui::Size>& label_sizes);

}  // namespace vl::gui
