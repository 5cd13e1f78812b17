// The editor's test driver: input injected at panel coordinates and the panel written as a PNG,
// through the plug-in's vendor-specific call, so that a test (or a headless host) drives the
// editor through the dispatcher alone.
//   dispatcher(effect, PLUG_VENDOR_SPECIFIC, kEditorDriverIndex, command, ptr, 0)
// answers 1 when the editor is open and took the command, 0 otherwise.
#pragma once

#include <cstdint>

namespace vl {

inline constexpr int32_t kEditorDriverIndex = 0x566C4564;  // 'VlEd'

enum EditorDriverCommand : int32_t {
    EDITOR_DRIVER_PRESS = 1,      // ptr = EditorDriverInput* (x, y, flags)
    EDITOR_DRIVER_MOVE = 2,       // ptr = EditorDriverInput*
    EDITOR_DRIVER_RELEASE = 3,    // ptr = EditorDriverInput*
    EDITOR_DRIVER_WHEEL = 4,      // ptr = EditorDriverInput* (code = delta, 120 a notch)
    EDITOR_DRIVER_KEY_DOWN = 5,   // ptr = EditorDriverInput* (code = virtual key)
    EDITOR_DRIVER_KEY_UP = 6,     // ptr = EditorDriverInput*
    EDITOR_DRIVER_CHAR = 7,       // ptr = EditorDriverInput* (code = character)
    EDITOR_DRIVER_WRITE_PNG = 8,  // ptr = zero-terminated file path
    EDITOR_DRIVER_CONTEXT = 9,    // ptr = EditorDriverInput*: a right click
    EDITOR_DRIVER_CHOOSE = 10,    // ptr = EditorDriverInput* (code = an item id of the open menu)
    EDITOR_DRIVER_OVERLAYS = 60,  // ptr = EditorDriverOverlays*: what the overlays show
    EDITOR_DRIVER_ADVANCE_CLOCK = 61,  // ptr = EditorDriverInput* (code = milliseconds): the
                                       // clock the editor's timers run on moves ahead
    EDITOR_DRIVER_PANEL_EDIT = 150,    // ptr = zero-terminated title of a "VST Plugin" module
                                       // of the shown container or one inside it: its "Panel
                                       // Edit..." command, as its menu item runs it
    EDITOR_DRIVER_PAGES = 151,         // ptr = EditorDriverPages*: the parameter pages shown
};

struct EditorDriverInput {
    int32_t x = 0;
    int32_t y = 0;
    int32_t flags = 0;  // MK_SHIFT 4, MK_CONTROL 8
    int32_t code = 0;
};

// What the editor shows over its panel, filled in by EDITOR_DRIVER_OVERLAYS.
struct EditorDriverOverlays {
    int32_t menu_levels = 0;  // open menu columns
    int32_t about_open = 0;   // the about box
    int32_t notice_open = 0;  // a message box
    int32_t tooltip_shown = 0;
    int32_t chooser_open = 0;  // the file chooser
    char text[1024] = {};      // the about box's, else the notice's, else the tooltip's text
};

// One hosted plug-in's parameter page, filled in by EDITOR_DRIVER_PAGES.
struct EditorDriverPage {
    int32_t box[4] = {};        // left, top, right, bottom on the panel's surface
    int32_t close_box[4] = {};  // the close box in its caption, the same way
    char title[128] = {};
};

struct EditorDriverPages {
    static constexpr int32_t kMaxPages = 8;
    int32_t count = 0;  // every page shown, also those past kMaxPages
    EditorDriverPage pages[kMaxPages];
};

}  // namespace vl
