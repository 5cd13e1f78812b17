/*
 * Builds a popup menu from a parameter's choice list and opens it on the window that holds the
 * asking visual.
 */
#include "gui/menus/choice_menu.h"

#include "document/generic_parameter.h"
#include "document/it_enum_list.h"
#include "gui/visual/popup_menu.h"
#include "gui/visual/wnd_ob.h"

namespace vl::gui {

CMenu build_choice_menu(generic_parameter& parameter) {
    CMenu menu;
    // The id range allows offsets up to 200. A maximum of 127 gives 128 entries, with ids 34927 to
    // 35054.
    const int last = std::min(parameter.maximum(), kLastChoiceCommand - kFirstChoiceCommand);
    it_enum_list it(parameter.choice_list());
    int n = 0;
    for (it.first(); !it.is_done() && n <= last; it.next(), ++n)
        menu.AppendMenu(kFirstChoiceCommand + n, it.current_name());
    return menu;
}

void show_choice_menu(CVisualOb& target, CVisualOb::Point point, generic_parameter& parameter) {
    CWndOb* window = target.Window() != nullptr ? target.Window() : target.FindWindowOb();
    if (window == nullptr)
        return;
    CMenu menu = build_choice_menu(parameter);
    if (menu.empty())
        return;
    const CVisualOb::Point at = target.MapPoint(window, point);
    // Target and point are set before the menu opens, so they are in place when a command arrives.
    CVisualOb::contextObject = &target;
    CVisualOb::lastPoint = at;
    window->OpenMenu(std::move(menu), at);
}

}  // namespace vl::gui
