/*
 * Prints the console's current lines downwards from y = 0, asking for them again at each paint;
 * the seventh line starts at y = 72.
 */
#include "gui/displays/tty_display.h"

#include "gui/displays/display_painting.h"
#include "gui/displays/my_owner_drawn.h"
#include "module_docs/displays/ctl_tty.h"

TtyDisplay::TtyDisplay(Ctl_tty& console) : hasOwnerDrawn(console), console_(console) {}

vl::ui::Size TtyDisplay::GetSize() {
    return {Ctl_tty::kWidth, Ctl_tty::kHeight};
}

void TtyDisplay::Paint(CMyOwnerDrawn& window, vl::ui::DeviceContext& dc) {
    vl::gui::TtyFont font(window, dc);
    int y = 0;
    for (const std::string& line : console_.DisplayLines()) {
        dc.text_out(0, y, line);
        y += kLineSpacing;
    }
}
