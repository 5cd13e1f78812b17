// The insert menus of an editable container: every module type the view can show and every
// project and plug-in file the registry recorded, grouped into submenus by their insert-menu
// group (a group "A\B" nests B under A), plain items before submenus, each kind in alphabetical
// order without regard to case. Entry n comes back as command first id + n. GUI thread.
#pragma once

#include <cstdint>

#include "gui/visual/popup_menu.h"

class CContainer;
class Module_Registry;

namespace vl::gui {

inline constexpr int kFirstInsertCommand = 32908;
// The structure view's prefab item, and its id when the entries start one thousand later.
inline constexpr int kPrefabCommand = 32784;
inline constexpr int kPrefabCommandAlternative = 32789;

// Fills the popup with the entries for the view flag mask (128 panel, 256 structure view).
void BuildInsertMenus(CMenu& popup, int first_id, uint32_t view_mask,
                      const Module_Registry& registry);

// The "&Insert" submenu for the container's view, when the container is editable and the
// process has a module registry; nothing otherwise.
void AddInsertMenu(CMenu& menu, CContainer& container, int view_kind);

}  // namespace vl::gui
