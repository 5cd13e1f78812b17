// Codes of the observer scheme. Senders and receivers share these numbers; the argument each one
// carries is given beside it. Views are numbered as in view_kinds.h.
#pragma once

#include <cstdint>

enum notification_code : int32_t {
    NC_OBJECT_DYING = 8,        // 0: drop every reference to the sender
    NC_SELECTION = 9,           // new selected state, 0 or 1
    NC_TITLE = 10,              // the new title text, or 0
    NC_STRUCTURE_CHANGED = 14,  // the object that changed (sent to its container)
    NC_CHILD_REMOVED = 16,      // the removed object
    NC_CHILD_ADDED = 17,        // the added object
    NC_OBJECT_DELETED = 18,     // the object (to the document)
    NC_DISABLED_TOGGLED = 19,   // pointer to the module's 8-bit disabled flag
    NC_SKIN_CHANGED = 20,       // 0
    NC_CONTENT_CHANGED = 28,    // 0 or a control's value: program list or drawn content changed
    NC_VALUE_CHANGED = 31,      // 0 changed by an edit, 1 by a program change
    NC_MIDI_CONTROLLER = 32,    // new controller number, or 0
    NC_NRPN = 33,               // new NRPN, or 0
    NC_BRING_TO_FRONT = 34,     // 0
    NC_RECT_CHANGED = 35,       // the view whose rectangle changed, 0 for wires
    NC_HIGHLIGHT = 36,          // 0 or the highlight state
    NC_CHOICES_CHANGED = 37,    // 0
    NC_EDITABLE_CHANGED = 38,   // 0
    NC_PROGRAM_SELECTOR = 39,   // the container (to the document)
    NC_TABBOX_DELETING = 43,    // 0
    NC_SUBPANEL_CHANGED = 48,   // the sub-panel
};

// The argument of NC_VALUE_CHANGED.
inline constexpr intptr_t NC_VALUE_BY_EDIT = 0;
inline constexpr intptr_t NC_VALUE_BY_PROGRAM_CHANGE = 1;
