/*
 * A text button whose mapper is made before the button exists, so the menu target starts as null
 * and is set in the constructor body. A release can then open the bank menu, and the chosen id
 * comes back through OnCommand to the container, or to the base class if the container's commands
 * do not include it.
 */
#include "gui/program_row/program_row_text_button.h"

#include <memory>

#include "document/control_mapper.h"
#include "document/doc_ob.h"
#include "gui/program_row/program_row_menus.h"

ProgramRowTextButton::ProgramRowTextButton(std::string text, int kind, CDocOb& container)
    : CMyTextButton(std::move(text), {0, 0, 2, 2}, 0, 0,
                    std::make_unique<control_mapper_bmc_menu>(kind, &container, nullptr, nullptr)),
      container_(container) {
    // Whole now: the mapper may open the bank menu on it.
    static_cast<control_mapper_bmc_menu*>(Mapper())->set_menu_widget(this);
    SetTransparent(true);
    SetTextColour(kTextColour);
}

void ProgramRowTextButton::ShowBankMenu() {
    vl::gui::open_bank_menu_below(*this);
}

void ProgramRowTextButton::OnCommand(int id, int x, int y) {
    if (!vl::gui::run_program_row_command(container_, id))
        CMyTextButton::OnCommand(id, x, y);
}
