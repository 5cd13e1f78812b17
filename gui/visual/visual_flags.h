// The bits of a visual object's flag word and the key and mouse codes the visual tree reads.
#pragma once

#include <cstdint>

#include "platform/ui/virtual_keys.h"

enum VisualFlag : uint32_t {
    VF_FILL_BACKGROUND = 0x2,
    VF_CENTRE = 0x4,
    VF_OPEN = 0x8,
    VF_FILL_WIDTH = 0x10,
    VF_SIZE_GRIP = 0x20,
    VF_READ_ONLY = 0x40,
    VF_HIT_CHILDREN = 0x80,
    VF_OWNED = 0x100,
    VF_DRAGGABLE = 0x200,
    VF_SELECTABLE = 0x400,
    VF_FILL_HEIGHT = 0x800,
    VF_UNLINK_ON_DESTROY = 0x1000,
    VF_MENU_FROM_PARENT = 0x2000,
    VF_TOOLTIP = 0x4000,
    VF_NO_AUTOSCROLL = 0x8000,
    VF_REPAINT_AT_ONCE = 0x10000,
    VF_HIT_CHILDREN_WHEN_LOCKED = 0x20000,
    VF_INVALIDATE_ON_MOVE = 0x40000,
    VF_TOOLTIP_FROM_PARENT = 0x80000,
    VF_ROOT_VIEW = 0x100000,
};

// Mouse key flags that come with presses, moves and releases.
inline constexpr int MK_LBUTTON = vl::ui::vk::kMouseLeft;
inline constexpr int MK_SHIFT = vl::ui::vk::kMouseShift;
inline constexpr int MK_CONTROL = vl::ui::vk::kMouseControl;

// The virtual keys the tree itself acts on.
inline constexpr int VK_TAB = vl::ui::vk::kTab;
inline constexpr int VK_RETURN = vl::ui::vk::kReturn;
inline constexpr int VK_SHIFT = vl::ui::vk::kShift;
inline constexpr int VK_CONTROL = vl::ui::vk::kControl;

// The panel's view kind in the plug-in.
inline constexpr int kPanelViewKind = 128;
