/*
 * Ties a row button to its mapper and to the shared menu helpers. The constructor makes a mapper
 * that points back at the button, the two menu overrides open a menu below it, and the choice
 * returns through OnCommand.
 */
#include "gui/program_row/program_row_button.h"

#include "document/doc_ob.h"
#include "gui/program_row/program_row_menus.h"

namespace {

// The menu bases are whole by the time CMyButton is built, so the mapper may point at them.
control_mapper_bmc* make_mapper(int kind, CDocOb& container, bitmap_control_target* control,
                                menu_widget_target* menus) {
    auto* mapper = new control_mapper_bmc_menu(kind, &container, menus, nullptr);
    mapper->set_bitmap_control(control);
    return mapper;
}

}  // namespace

ProgramRowButton::ProgramRowButton(std::string caption, int kind, CDocOb& container)
    : CMyButton(std::move(caption), {0, 0, 20, 15}, make_mapper(kind, container, this, this)),
      container_(container) {}

void ProgramRowButton::ShowProgramMenu(generic_parameter* names) {
    if (names != nullptr)
        vl::gui::open_program_menu_below(*this, *names);
}

void ProgramRowButton::ShowBankMenu() {
    vl::gui::open_bank_menu_below(*this);
}

void ProgramRowButton::OnCommand(int id, int x, int y) {
    // Only ids outside the program and bank-menu ranges reach the base class.
    if (!vl::gui::run_program_row_command(container_, id))
        CMyButton::OnCommand(id, x, y);
}
