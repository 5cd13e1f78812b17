// A text button of the program row (FILE, COPY): transparent, in the row's olive text, acting on
// its release through a menu mapper on the container; the bank menu it opens is shown on the
// editor's top window, and the entry chosen there comes back to this button. GUI thread only.
#pragma once

#include <string>

#include "gui/panel/text_button.h"

class CDocOb;

class ProgramRowTextButton : public CMyTextButton {
public:
    static constexpr vl::ui::ColourRef kTextColour = vl::ui::rgb(100, 100, 0);

    // kind: a control_mapper_bmc_menu kind, acting on the container.
    ProgramRowTextButton(std::string text, int kind, CDocOb& container);

    // "Load Bank", "Save Bank", "Load Inst", "Save Inst".
    void ShowBankMenu() override;
    // A bank-menu item goes to the container.
    void OnCommand(int id, int x, int y) override;

private:
    CDocOb& container_;
};
