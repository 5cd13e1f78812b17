// The helpers of visuals that hold one child and of groups that hand the focus to a child.
#pragma once

#include "gui/visual/visual_ob.h"

namespace vl::gui {

// Makes room for a new only child: the old one leaves the list (and is deleted when owned).
inline void drop_single_child(CVisualOb::ChildList& children) {
    if (children.empty())
        return;
    CVisualOb* old = children.front();
    children.clear();
    old->SetParent(nullptr);
    if (old->HasFlags(VF_OWNED))
        delete old;
}

// The child with the lowest tab index of 0 or more (the highest when backwards), none when no
// child is in the focus order.
inline CVisualOb* first_in_focus_order(const CVisualOb::ChildList& children, bool backwards) {
    CVisualOb* chosen = nullptr;
    for (CVisualOb* child : children) {
        const int index = child->TabIndex();
        if (index < 0)
            continue;
        if (chosen == nullptr ||
            (backwards ? index > chosen->TabIndex() : index < chosen->TabIndex()))
            chosen = child;
    }
    return chosen;
}

}  // namespace vl::gui
