/*
 * Translates X11 key symbols and event state bits into the panel's own codes, with functions that
 * keep no state and make no X calls. A key symbol first meets range tests, where the code follows
 * by arithmetic, then a switch for the keys outside those runs. What matches neither gives 0,
 * which means no key.
 */
#include "platform/x11/x11_keys.h"

#include <X11/keysym.h>

#include "platform/ui/virtual_keys.h"

namespace vl::x11 {

using namespace vl::ui::vk;

int virtual_key_of_keysym(KeySym keysym) {
    // Both cases of a letter give the capital's code: XK_c is 2 past XK_a, so the result is 2 +
    // 'A', which is 'C'.
    if (keysym >= XK_a && keysym <= XK_z)
        return static_cast<int>(keysym - XK_a) + 'A';
    // These key symbols equal their ASCII codes, so they pass unchanged: XK_7 gives 55, the code
    // of '7'.
    if ((keysym >= XK_A && keysym <= XK_Z) || (keysym >= XK_0 && keysym <= XK_9))
        return static_cast<int>(keysym);
    // Relies on the panel's function key codes being consecutive, as the key symbols are: XK_F5
    // gives kF1 + 4.
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return kF1 + static_cast<int>(keysym - XK_F1);
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return kNumpad0 + static_cast<int>(keysym - XK_KP_0);
    switch (keysym) {
        case XK_BackSpace:
            return kBack;
        case XK_Tab:
        // Shift+Tab commonly arrives as this symbol; without the case it would give 0.
        case XK_ISO_Left_Tab:
            return kTab;
        case XK_Clear:
            return kClear;
        case XK_Return:
        case XK_KP_Enter:
            return kReturn;
        case XK_Shift_L:
        case XK_Shift_R:
            return kShift;
        case XK_Control_L:
        case XK_Control_R:
            return kControl;
        case XK_Alt_L:
        case XK_Alt_R:
            return kMenu;
        case XK_Pause:
            return kPause;
        case XK_Caps_Lock:
            return kCapital;
        case XK_Escape:
            return kEscape;
        case XK_space:
            return kSpace;
        case XK_Prior:
        case XK_KP_Prior:
            return kPrior;
        case XK_Next:
        case XK_KP_Next:
            return kNext;
        case XK_End:
        case XK_KP_End:
            return kEnd;
        case XK_Home:
        case XK_KP_Home:
            return kHome;
        case XK_Left:
        case XK_KP_Left:
            return kLeft;
        case XK_Up:
        case XK_KP_Up:
            return kUp;
        case XK_Right:
        case XK_KP_Right:
            return kRight;
        case XK_Down:
        case XK_KP_Down:
            return kDown;
        case XK_Select:
            return kSelect;
        case XK_Print:
            return kSnapshot;
        case XK_Insert:
        case XK_KP_Insert:
            return kInsert;
        case XK_Delete:
        case XK_KP_Delete:
            return kDelete;
        case XK_Help:
            return kHelp;
        case XK_Menu:
            return kApps;
        case XK_KP_Multiply:
            return kMultiply;
        case XK_KP_Add:
            return kAdd;
        case XK_KP_Separator:
            return kSeparator;
        case XK_KP_Subtract:
            return kSubtract;
        case XK_KP_Decimal:
            return kDecimal;
        case XK_KP_Divide:
            return kDivide;
        case XK_Num_Lock:
            return kNumLock;
        case XK_Scroll_Lock:
            return kScroll;
        case XK_semicolon:
            return kOemSemicolon;
        case XK_equal:
            return kOemPlus;
        case XK_comma:
            return kOemComma;
        case XK_minus:
            return kOemMinus;
        case XK_period:
            return kOemPeriod;
        case XK_slash:
            return kOemSlash;
        case XK_grave:
            return kOemGrave;
        case XK_bracketleft:
            return kOemOpenBracket;
        case XK_backslash:
            return kOemBackslash;
        case XK_bracketright:
            return kOemCloseBracket;
        case XK_apostrophe:
            return kOemQuote;
        // Shifted symbols such as XK_colon end here too, so a caller has to pass the key's
        // unshifted symbol to get its code.
        default:
            return 0;
    }
}

// Flags combine: Button1Mask with ShiftMask gives kMouseLeft | kMouseShift, and other bits are
// dropped. X reports the state just before a button event, so a press lacks its own button and a
// release still has it.
int mouse_flags_of_state(unsigned int state) {
    int flags = 0;
    if ((state & Button1Mask) != 0)
        flags |= kMouseLeft;
    if ((state & Button2Mask) != 0)
        flags |= kMouseMiddle;
    if ((state & Button3Mask) != 0)
        flags |= kMouseRight;
    if ((state & ShiftMask) != 0)
        flags |= kMouseShift;
    if ((state & ControlMask) != 0)
        flags |= kMouseControl;
    return flags;
}

}  // namespace vl::x11
