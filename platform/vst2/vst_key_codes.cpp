/*
 * Turns one key call from the host into the virtual key and the character the panel takes. A key
 * number inside the table picks the key by itself; with key number 0 the character has to name the
 * key. Either way the character first passes one filter, and what fails it is replaced by the
 * key's own character or dropped. The code keeps no state, so calls may come in any order.
 */
#include "platform/vst2/vst_key_codes.h"

#include <array>
#include <cstddef>

#include "platform/ui/virtual_keys.h"

namespace vl {

namespace {

using namespace vl::ui::vk;

// Indexed by the interface's key number.
constexpr std::array<int, VST_KEY_LAST + 1> kVirtualKeyOf = {
    0,          kBack,     kTab,      kClear,   kReturn, kPause,   kEscape,  kSpace,    kNext,
    kEnd,       kHome,     kLeft,     kUp,      kRight,  kDown,    kPrior,   kNext,     kSelect,
    kPrint,     kReturn,   kSnapshot, kInsert,  kDelete, kHelp,    0x60,     0x61,      0x62,
    0x63,       0x64,      0x65,      0x66,     0x67,    0x68,     0x69,     kMultiply, kAdd,
    kSeparator, kSubtract, kDecimal,  kDivide,  kF1,     kF1 + 1,  kF1 + 2,  kF1 + 3,   kF1 + 4,
    kF1 + 5,    kF1 + 6,   kF1 + 7,   kF1 + 8,  kF1 + 9, kF1 + 10, kF1 + 11, kNumLock,  kScroll,
    kShift,     kControl,  kMenu,     kOemPlus,
};

// Keys that type a character of their own when the host sends none.
int character_of_key(int32_t vst_key) {
    // Asked when the host's character is not usable: VST_KEY_RETURN with character 0 still types
    // 13, while an arrow key types nothing and gives 0.
    switch (vst_key) {
        case VST_KEY_BACK:
            return 8;
        case VST_KEY_TAB:
            return 9;
        case VST_KEY_RETURN:
        case VST_KEY_ENTER:
            return 13;
        case VST_KEY_ESCAPE:
            return 27;
        case VST_KEY_SPACE:
            return ' ';
        case VST_KEY_EQUALS:
            return '=';
        default:
            return 0;
    }
}

// A character alone: letters and digits are their own key, a few others have one.
int virtual_key_of_character(int32_t c) {
    // A letter's virtual key is its capital, so 'a' (97) and 'A' both give 65.
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 'A';
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return c;
    switch (c) {
        case ' ':
            return kSpace;
        case 8:
            return kBack;
        case 9:
            return kTab;
        case 13:
            return kReturn;
        case 27:
            return kEscape;
        // The plain and the shifted character of one key share a virtual key.
        case ';':
        case ':':
            return kOemSemicolon;
        case '=':
        case '+':
            return kOemPlus;
        case ',':
        case '<':
            return kOemComma;
        case '-':
        case '_':
            return kOemMinus;
        case '.':
        case '>':
            return kOemPeriod;
        case '/':
        case '?':
            return kOemSlash;
        default:
            return 0;
    }
}

}  // namespace

TranslatedKey translate_vst_key(int32_t character, intptr_t vst_key) {
    TranslatedKey key;
    // Only printable Latin-1 and the control characters the keys above type reach the panel.
    const bool usable = (character >= 32 && character < 127) ||
                        (character >= 160 && character < 256) || character == 8 || character == 9 ||
                        character == 13 || character == 27;
    // The full-width value is compared before it is narrowed, which keeps the index inside the
    // table.
    if (vst_key > 0 && vst_key <= VST_KEY_LAST) {
        // Return (4) and Enter (19) both come out as kReturn.
        key.virtual_key = kVirtualKeyOf[static_cast<size_t>(vst_key)];
        key.character = usable ? character : character_of_key(static_cast<int32_t>(vst_key));
        return key;
    }
    // A negative number or one past the table drops the whole call, even with a usable character.
    if (vst_key != 0 || !usable)
        return key;
    // A character without a key, such as '!', still goes through with virtual key 0.
    key.virtual_key = virtual_key_of_character(character);
    key.character = character;
    return key;
}

}  // namespace vl
