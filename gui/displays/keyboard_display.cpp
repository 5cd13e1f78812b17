/*
 * Forwards mouse and key events to the keyboard document and draws the keys from that document's
 * held notes and latch state. No key state is kept here: Paint asks the document again through
 * IsHeld and Latch. Mouse calls carry the client size because the key width follows from it.
 */
#include "gui/displays/keyboard_display.h"

#include "gui/displays/display_painting.h"
#include "gui/displays/my_owner_drawn.h"
#include "gui/visual/modifier_keys.h"
#include "module_docs/controls/ctl_keyboard2.h"

namespace {

// Read when the event is handled, so a key pressed with shift and released without it reports
// different values to OnKeyDown and OnKeyUp.
bool shift_or_control() {
    return vl::gui::ModifierKeys::shift_held() || vl::gui::ModifierKeys::control_held();
}

}  // namespace

KeyboardDisplay::KeyboardDisplay(Ctl_Keyboard2& keyboard)
    : hasOwnerDrawn(keyboard), keyboard_(keyboard) {}

vl::ui::Size KeyboardDisplay::GetSize() {
    return {Ctl_Keyboard2::kDisplayWidth, Ctl_Keyboard2::kDisplayHeight};
}

void KeyboardDisplay::OnLButtonDown(CMyOwnerDrawn& window, int, int x, int y) {
    keyboard_.OnLButtonDown(x, y, window.ClientWidth(), window.ClientHeight());
}

void KeyboardDisplay::OnMouseMove(CMyOwnerDrawn& window, int, int x, int y) {
    keyboard_.OnMouseMove(x, y, window.ClientWidth(), window.ClientHeight());
}

void KeyboardDisplay::OnLButtonUp(CMyOwnerDrawn&, int, int, int) {
    keyboard_.OnLButtonUp();
}

void KeyboardDisplay::OnKeyDown(CMyOwnerDrawn&, int key, int, int flags) {
    keyboard_.OnKeyDown(static_cast<uint32_t>(key), static_cast<uint32_t>(flags),
                        shift_or_control());
}

void KeyboardDisplay::OnKeyUp(CMyOwnerDrawn&, int key, int, int) {
    keyboard_.OnKeyUp(static_cast<uint32_t>(key), shift_or_control());
}

void KeyboardDisplay::Paint(CMyOwnerDrawn& window, vl::ui::DeviceContext& dc) {
    const int w = window.ClientWidth();
    const int h = window.ClientHeight();
    // At least 4 for a width of zero or more, so both loops below advance. A width of 200 gives
    // white keys of 8 pixels and black ones of 5.
    const int kw = KeyWidth(w);
    vl::gui::SolidPen pen(dc, vl::ui::rgb(0, 0, 0));
    dc.fill_solid_rect({0, 0, w, h}, vl::ui::rgb(255, 255, 255));
    int note = Ctl_Keyboard2::kFirstWhiteNote;
    for (int x = 0; x < w; x += kw) {
        vl::gui::draw_line(dc, x, 0, x, h);
        if (keyboard_.IsHeld(note))
            dc.fill_solid_rect({x, 0, x + kw, h}, kHeldColour);
        // One semitone after E and B, two elsewhere: 36, 38, 40, 41, 43, 45, 47, 48.
        const int step = (note + 2) % 12 == 1 || (note + 2) % 12 == 6 ? 1 : 2;
        note += step;
    }
    const int b = 2 * kw / 3;
    int black = Ctl_Keyboard2::kFirstWhiteNote + 1;
    int k = 1;
    for (int x = b; x < w; x += kw, ++k) {
        // There is no black key after E or B, so slots 3 and 7 of an octave stay empty and leave
        // the note unchanged.
        if (k % 7 == 0 || k % 7 == 3)
            continue;
        dc.fill_solid_rect({x, 0, x + b, h / 2},
                           keyboard_.IsHeld(black) ? kHeldColour : vl::ui::rgb(0, 0, 0));
        // The step of 3 crosses the slot skipped above: 37, 39, 42, 44, 46, 49. Both tests must
        // agree, or held notes would light the wrong key.
        black += (black + 2) % 12 == 0 || (black + 2) % 12 == 5 ? 3 : 2;
    }
    vl::gui::TtyFont font(window, dc);
    dc.set_background_mode(vl::ui::BackgroundMode::opaque);
    dc.set_background_colour(vl::ui::rgb(255, 255, 255));
    dc.set_text_colour(keyboard_.Latch() ? kLatchOnColour : kLatchOffColour);
    dc.text_out(0, 0, "T");
}
