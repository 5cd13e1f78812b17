// A push button of the program row. Its mapper does what the row asks of it (previous or next
// program, the program list, the bank menu, the program copy command); the menus it opens are
// shown on the editor's top window, and the entry chosen there comes back to this button.
#pragma once

#include <string>

#include "document/control_mapper.h"
#include "gui/widgets/my_button.h"

class CDocOb;

// The menu bases come first: the mapper made in the button's initialiser already points at them.
class ProgramRowButton : public bitmap_control_target, public menu_widget_target, public CMyButton {
public:
    // kind: a control_mapper_bmc_menu kind, acting on the container.
    ProgramRowButton(std::string caption, int kind, CDocOb& container);

    // A button shows no value.
    void SetValue(float) override {}
    // Every program of the container, by name, below the button.
    void ShowProgramMenu(generic_parameter* names) override;
    // "Load Bank", "Save Bank", "Load Inst", "Save Inst".
    void ShowBankMenu() override;
    // The chosen program becomes the current one; a bank-menu item goes to the container.
    void OnCommand(int id, int x, int y) override;

private:
    CDocOb& container_;
};
