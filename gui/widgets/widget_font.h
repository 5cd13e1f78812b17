// The font the window widgets draw their text in: the skin font category "control_edit" of the
// skin the widget's tree shows, or the fallback category when the tree has no skin. GUI thread.
#pragma once

#include <memory>

#include "gui/skin_font_info.h"
#include "platform/ui/font.h"

class CVisualOb;

namespace vl::gui {

inline constexpr const char* kControlEditCategory = "control_edit";

struct WidgetFont {
    std::shared_ptr<ui::Font> font;
    // Average character width and height of the category's font.
    ui::Size average_char;
    // The category's colour is not used: widgets draw in the system colours.
};

WidgetFont widget_font(CVisualOb& widget);

}  // namespace vl::gui
