// The host's key calls as the panel's virtual keys: the interface's key numbers, characters
// alone, and what is not a key.
#include <gtest/gtest.h>

#include "platform/ui/virtual_keys.h"
#include "platform/vst2/vst_key_codes.h"

namespace {

using namespace vl;
namespace vk = vl::ui::vk;

TEST(VstKeyCodes, KeyNumbersAndCharactersBecomeVirtualKeysAndTypedCharacters) {
    struct Case {
        int32_t character;
        intptr_t key;
        int virtual_key;
        int typed;
    };
    const Case cases[] = {
        {0, VST_KEY_BACK, vk::kBack, 8},
        {0, VST_KEY_TAB, vk::kTab, 9},
        {0, VST_KEY_RETURN, vk::kReturn, 13},
        {0, VST_KEY_ENTER, vk::kReturn, 13},
        {0, VST_KEY_ESCAPE, vk::kEscape, 27},
        {0, VST_KEY_SPACE, vk::kSpace, ' '},
        {0, VST_KEY_LEFT, vk::kLeft, 0},
        {0, VST_KEY_UP, vk::kUp, 0},
        {0, VST_KEY_RIGHT, vk::kRight, 0},
        {0, VST_KEY_DOWN, vk::kDown, 0},
        {0, VST_KEY_PAGE_UP, vk::kPrior, 0},
        {0, VST_KEY_PAGE_DOWN, vk::kNext, 0},
        {0, VST_KEY_HOME, vk::kHome, 0},
        {0, VST_KEY_END, vk::kEnd, 0},
        {0, VST_KEY_DELETE, vk::kDelete, 0},
        {0, VST_KEY_INSERT, vk::kInsert, 0},
        {'7', VST_KEY_NUMPAD0 + 7, vk::kNumpad0 + 7, '7'},
        {0, VST_KEY_DIVIDE, vk::kDivide, 0},
        {0, VST_KEY_F1, vk::kF1, 0},
        {0, VST_KEY_F1 + 11, vk::kF1 + 11, 0},
        {0, VST_KEY_NUMLOCK, vk::kNumLock, 0},
        {0, VST_KEY_SHIFT, vk::kShift, 0},
        {0, VST_KEY_CONTROL, vk::kControl, 0},
        {0, VST_KEY_ALT, vk::kMenu, 0},
        {0, VST_KEY_EQUALS, vk::kOemPlus, '='},
        {'a', 0, 'A', 'a'},
        {'Z', 0, 'Z', 'Z'},
        {'5', 0, '5', '5'},
        {' ', 0, vk::kSpace, ' '},
        {'-', 0, vk::kOemMinus, '-'},
        {'!', 0, 0, '!'},    // typed, but no key of its own
        {0xE9, 0, 0, 0xE9},  // Latin-1 letters are typed
        {0, 0, 0, 0},        // nothing at all
        {0, 58, 0, 0},       // past the table
        {0, -3, 0, 0},       // not a key number
        {'a', 999, 0, 0},
        {1, 0, 0, 0},        // a control character that no key types
        {0x1F600, 0, 0, 0},  // beyond what the call can carry
    };
    for (const Case& c : cases) {
        const TranslatedKey key = translate_vst_key(c.character, c.key);
        EXPECT_EQ(key.virtual_key, c.virtual_key) << c.character << " " << c.key;
        EXPECT_EQ(key.character, c.typed) << c.character << " " << c.key;
    }
}

}  // namespace
