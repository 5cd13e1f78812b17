/*
 * The items' own rectangles are the layout: lefts and tops are kept, and only the sizes are worked
 * out again from what each item prefers. The preferred size reaches from 0, 0 to the furthest
 * right and bottom, so anything left of or above the origin goes uncounted until NormaliseOrigin
 * shifts it.
 */
#include "gui/panel/group_loose.h"

#include <algorithm>

#include "gui/panel/group.h"

GroupLoose::GroupLoose() {
    SetFlags(VF_UNLINK_ON_DESTROY | VF_HIT_CHILDREN, true);
}

GroupLoose::~GroupLoose() {
    Close();
    DeleteOwnedChildren();
    for (CVisualOb* item : ChildList(items_))
        item->SetParent(nullptr);
}

void GroupLoose::AddItem(CVisualOb* item) {
    if (item == nullptr)
        return;
    CVisualOb::AddChild(item, false);
    item->SetFlags(VF_UNLINK_ON_DESTROY, false);
}

void GroupLoose::NormaliseOrigin() {
    constexpr int kSearchStart = 999;
    int left = kSearchStart;
    int top = kSearchStart;
    for (CVisualOb* item : items_) {
        // Lefts of 5 and 20 become 0 and 15; a smallest left of -10 moves the items right by 10.
        left = std::min(left, item->GetRect().left);
        top = std::min(top, item->GetRect().top);
    }
    for (CVisualOb* item : items_)
        item->SetRect(item->GetRect().offset(-left, -top));
}

vl::ui::Size GroupLoose::GetPreferredSize() {
    Size size{0, 0};
    for (CVisualOb* item : items_) {
        const Size preferred = item->GetPreferredSize();
        size.width = std::max(size.width, item->GetRect().left + preferred.width);
        size.height = std::max(size.height, item->GetRect().top + preferred.height);
    }
    return size;
}

void GroupLoose::SetRect(const Rect& rect) {
    CPaintObject::SetRect(rect);
    // The group's new size does not bound the items: each takes its preference even where it
    // reaches past the rectangle.
    for (CVisualOb* item : items_) {
        const Rect r = item->GetRect();
        const Size preferred = item->GetPreferredSize();
        item->SetRect({r.left, r.top, r.left + preferred.width, r.top + preferred.height});
    }
}

void GroupLoose::SetFocus() {
    if (!focus_first_in_tab_order(items_))
        CPaintObject::SetFocus();
}
