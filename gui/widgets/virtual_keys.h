// The names the widgets and menus use for the panel's virtual key codes they act on, beside the
// ones the tree itself reads (visual_flags.h).
#pragma once

#include "platform/ui/virtual_keys.h"

namespace vl::gui::keys {

inline constexpr int kBackspace = ui::vk::kBack;
inline constexpr int kEscape = ui::vk::kEscape;
inline constexpr int kSpace = ui::vk::kSpace;
inline constexpr int kPageUp = ui::vk::kPrior;
inline constexpr int kPageDown = ui::vk::kNext;
inline constexpr int kEnd = ui::vk::kEnd;
inline constexpr int kHome = ui::vk::kHome;
inline constexpr int kLeft = ui::vk::kLeft;
inline constexpr int kUp = ui::vk::kUp;
inline constexpr int kRight = ui::vk::kRight;
inline constexpr int kDown = ui::vk::kDown;
inline constexpr int kDelete = ui::vk::kDelete;
inline constexpr int kF4 = ui::vk::kF1 + 3;

}  // namespace vl::gui::keys
