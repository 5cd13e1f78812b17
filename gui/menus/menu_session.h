// One open popup menu with the submenus opened from it: each level is a column of items shown
// through the popup presenter (a window of its own when it is taller than the editor, scrolling
// when it is taller than the screen). The pointer highlights, a press chooses or opens a
// submenu, the keys walk the levels; a press outside or Escape at the top dismisses it. The
// result goes to the callback once, as the last thing the session does: the chosen command id,
// or 0 when dismissed. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "gui/menus/popup_presenter.h"
#include "gui/visual/popup_menu.h"
#include "gui/widgets/item_list_view.h"

namespace vl::gui {

class MenuSession {
public:
    using Done = std::function<void(int id)>;
    // Space left and right of an item's text, and for a submenu's arrow.
    static constexpr int kTextMargin = 6;
    static constexpr int kArrowWidth = 14;
    // The column left of the texts that holds check marks, in a menu with a checked item.
    static constexpr int kCheckWidth = 12;

    // at: the point the menu opens from, in editor coordinates.
    MenuSession(PopupPresenter& presenter, CMenu menu, ui::Point at, std::shared_ptr<ui::Font> font,
                Done done);
    ~MenuSession();
    MenuSession(const MenuSession&) = delete;
    MenuSession& operator=(const MenuSession&) = delete;

    // Open levels, the top menu first.
    int LevelCount() const { return int(levels_.size()); }
    const ItemListView& LevelView(int level) const;
    const PopupSurface& LevelSurface(int level) const;

    void Key(int key);
    void Dismiss() { Finish(0); }

private:
    class Level;

    static bool HasCheckedItem(const CMenu& menu);
    void OpenSubmenu(int parent_level, int item);
    void CloseLevelsBelow(int level);
    void Activate(int level, int item);
    void Finish(int id);
    ui::Rect LevelRect(const CMenu& menu, ui::Point at, ui::Point flip_to);

    PopupPresenter& presenter_;
    CMenu menu_;
    std::shared_ptr<ui::Font> font_;
    Done done_;
    std::vector<std::unique_ptr<Level>> levels_;
};

}  // namespace vl::gui
