// The children of a tabbed box: every child visual with the tab it belongs to, in list order
// (head topmost), and a view of the children of one tab (or of all) as the child list the visual
// tree walks. Changes the tree makes through the view (children taken out, deleted or
// reordered) are taken back into the list before the next view is given out.
#pragma once

#include <vector>

#include "gui/visual/visual_ob.h"

namespace vl::gui {

class TaggedChildList {
public:
    static constexpr int kEveryTab = -1;

    struct Entry {
        CVisualOb* visual = nullptr;
        int tab = 0;
    };

    // The children of that tab (every child for kEveryTab); new children found in the view
    // count as children of the tab it was given out for.
    CVisualOb::ChildList* View(int tab);
    // A new entry at the head or the tail.
    void Add(CVisualOb* visual, int tab, bool at_front);
    // Takes the child out, whatever its tab; false when it is not in the list.
    bool Remove(CVisualOb* visual);
    // The child's tab, -1 when it is not in the list.
    int TabOf(const CVisualOb* visual);
    const std::vector<Entry>& Entries();

private:
    void Absorb();

    std::vector<Entry> entries_;
    CVisualOb::ChildList view_;
    // What the view held when it was given out.
    CVisualOb::ChildList given_;
    int view_tab_ = kEveryTab;
    bool view_valid_ = false;
};

}  // namespace vl::gui
