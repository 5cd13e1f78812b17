/*
 * Opens the row's two menus and carries out what is picked from them. Both openers build a CMenu
 * and pass it to one helper, which finds the outermost window, records the widget and opens the
 * menu there. The chosen id later comes to run_program_row_command, which sorts it by range.
 */
#include "gui/program_row/program_row_menus.h"

#include <string>

#include "document/cug_with_patches.h"
#include "document/doc_ob.h"
#include "document/generic_parameter.h"
#include "gui/menus/choice_menu.h"
#include "gui/program_row/parameter_widget.h"
#include "gui/visual/popup_menu.h"
#include "gui/visual/wnd_ob.h"

namespace vl::gui {

namespace {

// The top of the tree, where the editor's menu choice arrives.
CWndOb* top_window(CVisualOb& from) {
    // Each window met while climbing replaces the one before, so the outermost wins; null means
    // the widget is in no window.
    CWndOb* top = from.Window();
    for (CVisualOb* level = from.Parent(); level != nullptr; level = level->Parent())
        if (CWndOb* window = level->Window())
            top = window;
    return top;
}

void open_menu_below(CVisualOb& widget, CMenu menu) {
    CWndOb* window = top_window(widget);
    if (window == nullptr || menu.empty())
        return;
    // The widget's bottom left corner, in the window's coordinates.
    const vl::ui::Point at = widget.MapPoint(window, {0, widget.GetRect().height()});
    CVisualOb::contextObject = &widget;
    CVisualOb::lastPoint = at;
    window->OpenMenu(std::move(menu), at);
}

}  // namespace

void open_program_menu_below(CVisualOb& widget, generic_parameter& names) {
    open_menu_below(widget, build_choice_menu(names));
}

void open_bank_menu_below(CVisualOb& widget) {
    CMenu menu;
    menu.AppendMenu(CMD_LOAD_BANK, "Load Bank");
    menu.AppendMenu(CMD_SAVE_BANK, "Save Bank");
    menu.AppendMenu(CMD_LOAD_PROGRAM, "Load Inst");
    menu.AppendMenu(CMD_SAVE_PROGRAM, "Save Inst");
    open_menu_below(widget, std::move(menu));
}

bool run_program_row_command(CDocOb& container, int id) {
    // The id's offset is the program's index: kFirstChoiceCommand + 3 sets the text "3". The id
    // counts as handled even without a "Program" parameter.
    if (id >= kFirstChoiceCommand && id <= kLastChoiceCommand) {
        if (generic_parameter* program = parameter_named(container, "Program"))
            program->set_text(std::to_string(id - kFirstChoiceCommand));
        return true;
    }
    if (id >= CMD_LOAD_BANK && id <= CMD_SAVE_PROGRAM) {
        container.OnCommand(kPanelViewKind, id);
        return true;
    }
    return false;
}

}  // namespace vl::gui
