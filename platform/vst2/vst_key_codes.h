// The key calls a host makes into a plug-in's editor (editor key down and up): the character in
// index, a key number of the interface's own in value, modifier bits in opt. Those numbers are an
// interoperability fact, like the opcodes; this table turns them into the virtual key codes the
// panel uses.
#pragma once

#include <cstdint>

namespace vl {

// The interface's key numbers (0: none, the character alone says which key).
enum VstKey : int32_t {
    VST_KEY_BACK = 1,
    VST_KEY_TAB,
    VST_KEY_CLEAR,
    VST_KEY_RETURN,
    VST_KEY_PAUSE,
    VST_KEY_ESCAPE,
    VST_KEY_SPACE,
    VST_KEY_NEXT,
    VST_KEY_END,
    VST_KEY_HOME,
    VST_KEY_LEFT,
    VST_KEY_UP,
    VST_KEY_RIGHT,
    VST_KEY_DOWN,
    VST_KEY_PAGE_UP,
    VST_KEY_PAGE_DOWN,
    VST_KEY_SELECT,
    VST_KEY_PRINT,
    VST_KEY_ENTER,
    VST_KEY_SNAPSHOT,
    VST_KEY_INSERT,
    VST_KEY_DELETE,
    VST_KEY_HELP,
    VST_KEY_NUMPAD0,  // to VST_KEY_NUMPAD0 + 9
    VST_KEY_MULTIPLY = VST_KEY_NUMPAD0 + 10,
    VST_KEY_ADD,
    VST_KEY_SEPARATOR,
    VST_KEY_SUBTRACT,
    VST_KEY_DECIMAL,
    VST_KEY_DIVIDE,
    VST_KEY_F1,  // to VST_KEY_F1 + 11
    VST_KEY_NUMLOCK = VST_KEY_F1 + 12,
    VST_KEY_SCROLL,
    VST_KEY_SHIFT,
    VST_KEY_CONTROL,
    VST_KEY_ALT,
    VST_KEY_EQUALS,
    VST_KEY_LAST = VST_KEY_EQUALS,
};

// Modifier bits in opt.
enum VstKeyModifier : int32_t {
    VST_MODIFIER_SHIFT = 1,
    VST_MODIFIER_ALTERNATE = 2,
    VST_MODIFIER_COMMAND = 4,  // the Mac's command key
    VST_MODIFIER_CONTROL = 8,  // Ctrl on Linux and Windows
};

// A key call as the panel takes it: the virtual key (0 when the call names none the panel
// knows) and the character to send after it (0 when none).
struct TranslatedKey {
    int virtual_key = 0;
    int character = 0;
};

TranslatedKey translate_vst_key(int32_t character, intptr_t vst_key);

}  // namespace vl
