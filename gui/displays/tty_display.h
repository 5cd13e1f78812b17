// The console's display: the seven lines on show, oldest at the top, 12 pixels apart.
#pragma once

#include "gui/displays/has_owner_drawn.h"

class Ctl_tty;

class TtyDisplay : public hasOwnerDrawn {
public:
    static constexpr int kLineSpacing = 12;

    explicit TtyDisplay(Ctl_tty& console);
    void Paint(CMyOwnerDrawn& window, vl::ui::DeviceContext& dc) override;
    vl::ui::Size GetSize() override;

private:
    Ctl_tty& console_;
};
