// The panel keyboard's display: white and black keys from the C at note 36 (held keys red) and
// the "T" corner that switches latch mode. Clicks, drags and computer keys go to the keyboard's
// document, which plays them through its unit; the display is the panel's key listener, so keys
// typed anywhere on the panel reach it.
#pragma once

#include "gui/displays/has_owner_drawn.h"

class Ctl_Keyboard2;

class KeyboardDisplay : public hasOwnerDrawn {
public:
    static constexpr vl::ui::ColourRef kHeldColour = vl::ui::rgb(255, 0, 0);
    static constexpr vl::ui::ColourRef kLatchOnColour = vl::ui::rgb(0, 240, 0);
    static constexpr vl::ui::ColourRef kLatchOffColour = vl::ui::rgb(100, 100, 100);

    explicit KeyboardDisplay(Ctl_Keyboard2& keyboard);
    void OnLButtonDown(CMyOwnerDrawn& window, int flags, int x, int y) override;
    void OnLButtonUp(CMyOwnerDrawn& window, int flags, int x, int y) override;
    void OnMouseMove(CMyOwnerDrawn& window, int flags, int x, int y) override;
    void OnKeyDown(CMyOwnerDrawn& window, int key, int repeat, int flags) override;
    void OnKeyUp(CMyOwnerDrawn& window, int key, int repeat, int flags) override;
    void Paint(CMyOwnerDrawn& window, vl::ui::DeviceContext& dc) override;
    vl::ui::Size GetSize() override;

    // White-key width of a display that wide.
    static int KeyWidth(int width) { return width / 50 + 4; }

private:
    Ctl_Keyboard2& keyboard_;
};
