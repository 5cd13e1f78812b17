/*
 * Lays out the members of a control group without ever scaling them: both the size the group asks
 * for and the sizes it hands out come from each member's own preferred size at its current left
 * and top.
 */
#include "gui/containers/control_group.h"

#include <algorithm>

#include "document/control_ob.h"
#include "gui/containers/single_child.h"
#include "gui/visual/modifier_keys.h"

control_group::control_group(control_group_ob* group) : group_(group) {
    SetFlags(VF_HIT_CHILDREN | VF_OWNED | VF_HIT_CHILDREN_WHEN_LOCKED, true);
}

// Children still listed after DeleteOwnedChildren are not deleted here, only cut loose, so none
// keeps a pointer to a dead parent.
control_group::~control_group() {
    Close();
    DeleteOwnedChildren();
    for (CVisualOb* child : ChildList(children_))
        child->SetParent(nullptr);
}

CDocOb* control_group::DocumentObject() {
    return group_;
}

// Members at (10, 5) wanting 40 x 20 and at (60, 0) wanting 30 x 50 give 90 x 50.
vl::ui::Size control_group::GetPreferredSize() {
    Size extent;
    for (CVisualOb* child : children_) {
        const Rect r = child->GetRect();
        const Size wanted = child->GetPreferredSize();
        extent.width = std::max(extent.width, r.left + wanted.width);
        extent.height = std::max(extent.height, r.top + wanted.height);
    }
    return extent;
}

void control_group::SetRect(const Rect& rect) {
    CPaintObject::SetRect(rect);
    for (CVisualOb* child : ChildList(children_)) {
        const Rect r = child->GetRect();
        const Size wanted = child->GetPreferredSize();
        child->SetRect({r.left, r.top, r.left + wanted.width, r.top + wanted.height});
    }
}

void control_group::SetFocus() {
    if (CVisualOb* chosen =
            vl::gui::first_in_focus_order(children_, vl::gui::ModifierKeys::shift_held()))
        chosen->SetFocus();
    else
        CPaintObject::SetFocus();
}
