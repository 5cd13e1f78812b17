/*
 * Sizes run outwards from the child and rectangles run inwards to it, both through the same
 * margin. SetRect may settle on a larger rectangle than asked for, and Paint draws the frame along
 * the edges of the one that was kept.
 */
#include "gui/panel/border.h"

#include <algorithm>

#include "platform/ui/system_colours.h"

CBorder::~CBorder() {
    Close();
    DeleteOwnedChildren();
    // What DeleteOwnedChildren left belongs to others, so it is only detached; otherwise it would
    // keep a parent pointer to a destroyed border.
    for (CVisualOb* child : ChildList(child_))
        child->SetParent(nullptr);
}

void CBorder::SetChild(CVisualOb* child) {
    if (CVisualOb* old = Child())
        RemoveChild(old);
    if (child != nullptr)
        CVisualOb::AddChild(child, true);
}

vl::ui::Size CBorder::GetPreferredSize() {
    CVisualOb* child = Child();
    if (child == nullptr)
        return {rect_.width(), rect_.height()};
    const Size size = child->GetPreferredSize();
    return {size.width + Margin(), size.height + Margin()};
}

void CBorder::SetRect(const Rect& rect_in) {
    CVisualOb* child = Child();
    Rect rect = rect_in;
    const bool resized = rect.width() != rect_.width() || rect.height() != rect_.height();
    // An unchanged size skips the child only once the border is open. A child preferring 50 x 20
    // with margin 1 widens a request of 40 x 30 to 51 x 30 and gets 50 x 29 itself.
    if (child != nullptr && (resized || !HasFlags(VF_OPEN))) {
        const Size preferred = child->GetPreferredSize();
        const int m = Margin();
        rect.right = std::max(rect.right, rect.left + preferred.width + m);
        rect.bottom = std::max(rect.bottom, rect.top + preferred.height + m);
        child->SetRect({0, 0, rect.width() - m, rect.height() - m});
    }
    CPaintObject::SetRect(rect);
}

void CBorder::Paint(DC& dc) {
    CPaintObject::Paint(dc);
    if (ViewKind() == kPanelViewKind)
        return;
    const int w = rect_.width();
    const int h = rect_.height();
    const vl::ui::Pen previous = dc.select_pen(
        {vl::ui::PenStyle::solid, 1, vl::ui::system_colour(vl::ui::SystemColour::button_shadow)});
    dc.move_to(w - 1, 0);
    dc.line_to(w - 1, h - 1);
    dc.line_to(-1, h - 1);
    dc.select_pen({vl::ui::PenStyle::solid, 1, kLightEdgeColour});
    dc.move_to(0, h - 1);
    dc.line_to(0, 0);
    dc.line_to(w - 1, 0);
    dc.select_pen(previous);
}
