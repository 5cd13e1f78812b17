// The platform's virtual key codes the widgets and menus act on, beside the ones the tree itself
// reads (visual_flags.h), and the characters that arrive as control codes.
#pragma once

namespace vl::gui::keys {

inline constexpr int kBackspace = 8;
inline constexpr int kEscape = 27;
inline constexpr int kSpace = 32;
inline constexpr int kPageUp = 33;
inline constexpr int kPageDown = 34;
inline constexpr int kEnd = 35;
inline constexpr int kHome = 36;
inline constexpr int kLeft = 37;
inline constexpr int kUp = 38;
inline constexpr int kRight = 39;
inline constexpr int kDown = 40;
inline constexpr int kDelete = 46;
inline constexpr int kF4 = 115;

}  // namespace vl::gui::keys
