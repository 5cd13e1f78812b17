// X11 key symbols as the panel's virtual key codes, and the modifier state of an event as the
// mouse-message flags.
#pragma once

#include <X11/Xlib.h>

namespace vl::x11 {

// 0 for a key the panel has no code for.
int virtual_key_of_keysym(KeySym keysym);
// kMouseLeft / kMouseRight / kMouseMiddle / kMouseShift / kMouseControl from an event's state.
int mouse_flags_of_state(unsigned int state);

}  // namespace vl::x11
