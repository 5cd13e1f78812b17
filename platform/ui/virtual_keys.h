// The virtual key codes the panel's key handling is written against (the window messages' key
// numbers), and the mouse-message flags that say which buttons and modifiers are held. Window
// system back ends and hosts' key calls are translated into these.
#pragma once

namespace vl::ui::vk {

inline constexpr int kBack = 0x08;
inline constexpr int kTab = 0x09;
inline constexpr int kClear = 0x0C;
inline constexpr int kReturn = 0x0D;
inline constexpr int kShift = 0x10;
inline constexpr int kControl = 0x11;
inline constexpr int kMenu = 0x12;  // Alt
inline constexpr int kPause = 0x13;
inline constexpr int kCapital = 0x14;
inline constexpr int kEscape = 0x1B;
inline constexpr int kSpace = 0x20;
inline constexpr int kPrior = 0x21;  // page up
inline constexpr int kNext = 0x22;   // page down
inline constexpr int kEnd = 0x23;
inline constexpr int kHome = 0x24;
inline constexpr int kLeft = 0x25;
inline constexpr int kUp = 0x26;
inline constexpr int kRight = 0x27;
inline constexpr int kDown = 0x28;
inline constexpr int kSelect = 0x29;
inline constexpr int kPrint = 0x2A;
inline constexpr int kSnapshot = 0x2C;
inline constexpr int kInsert = 0x2D;
inline constexpr int kDelete = 0x2E;
inline constexpr int kHelp = 0x2F;
// '0'-'9' and 'A'-'Z' are their own codes.
inline constexpr int kApps = 0x5D;
inline constexpr int kNumpad0 = 0x60;  // to 0x69
inline constexpr int kMultiply = 0x6A;
inline constexpr int kAdd = 0x6B;
inline constexpr int kSeparator = 0x6C;
inline constexpr int kSubtract = 0x6D;
inline constexpr int kDecimal = 0x6E;
inline constexpr int kDivide = 0x6F;
inline constexpr int kF1 = 0x70;  // to F24 0x87
inline constexpr int kNumLock = 0x90;
inline constexpr int kScroll = 0x91;
inline constexpr int kOemSemicolon = 0xBA;
inline constexpr int kOemPlus = 0xBB;
inline constexpr int kOemComma = 0xBC;
inline constexpr int kOemMinus = 0xBD;
inline constexpr int kOemPeriod = 0xBE;
inline constexpr int kOemSlash = 0xBF;
inline constexpr int kOemGrave = 0xC0;
inline constexpr int kOemOpenBracket = 0xDB;
inline constexpr int kOemBackslash = 0xDC;
inline constexpr int kOemCloseBracket = 0xDD;
inline constexpr int kOemQuote = 0xDE;

// Flags of mouse messages.
inline constexpr int kMouseLeft = 0x1;
inline constexpr int kMouseRight = 0x2;
inline constexpr int kMouseShift = 0x4;
inline constexpr int kMouseControl = 0x8;
inline constexpr int kMouseMiddle = 0x10;

// Flag of key messages: the key was down already (an automatic repeat).
inline constexpr int kKeyRepeat = 0x4000;

// One notch of a mouse wheel.
inline constexpr int kWheelNotch = 120;

}  // namespace vl::ui::vk
