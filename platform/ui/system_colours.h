// The platform's system colours, fixed to the classic desktop scheme so that panels look the same
// on every machine; indices are the platform's own (a window class background is index + 1).
#pragma once

#include "platform/ui/colour.h"

namespace vl::ui {

enum class SystemColour : int {
    scroll_bar = 0,
    background = 1,
    active_caption = 2,
    inactive_caption = 3,
    menu = 4,
    window = 5,
    window_frame = 6,
    menu_text = 7,
    window_text = 8,
    caption_text = 9,
    active_border = 10,
    inactive_border = 11,
    app_workspace = 12,
    highlight = 13,
    highlight_text = 14,
    button_face = 15,
    button_shadow = 16,
    gray_text = 17,
    button_text = 18,
    inactive_caption_text = 19,
    button_highlight = 20,
    dark_shadow_3d = 21,
    light_3d = 22,
    info_text = 23,
    info_background = 24,
};

// Black for an index the table does not know.
ColourRef system_colour(SystemColour index);
ColourRef system_colour_at(int index);

}  // namespace vl::ui
