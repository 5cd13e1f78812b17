// What the program row's buttons share: the menus they open below themselves on the editor's top
// window (where the chosen entry arrives and is handed back to the button), and what a chosen
// entry does to the container. GUI thread only.
#pragma once

class CDocOb;
class CMenu;
class CVisualOb;
class generic_parameter;

namespace vl::gui {

// Every program of the container, by name, below the widget.
void open_program_menu_below(CVisualOb& widget, generic_parameter& names);
// "Load Bank", "Save Bank", "Load Inst", "Save Inst" below the widget.
void open_bank_menu_below(CVisualOb& widget);
// A chosen program becomes the current one and a bank-menu item goes to the container; false
// for any other command.
bool run_program_row_command(CDocOb& container, int id);

}  // namespace vl::gui
