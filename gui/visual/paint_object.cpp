/*
 * Gives a windowless visual its painting life: changes of place, focus, selection or open state
 * become invalidated areas, which climb from parent to parent until an ancestor handles them.
 * Requests made while closed or without a parent are dropped, so the order of state changes and
 * invalidations matters.
 */
#include "gui/visual/paint_object.h"

#include "document/notification_codes.h"
#include "gui/paint_object_decorations.h"
#include "gui/visual/wnd_ob.h"

void CPaintObject::InvalidateRect(const Rect& rect) {
    if (!HasFlags(VF_OPEN) || Parent() == nullptr)
        return;
    // Each parent gets the area in its own coordinates: {0, 0, 20, 10} in an object at (30, 40)
    // becomes {30, 40, 50, 50}.
    Parent()->InvalidateRect(rect.offset(rect_.left, rect_.top));
}

void CPaintObject::SetRect(const Rect& rect) {
    if (rect == rect_)
        return;
    // Must come before rect_ changes, as it clears the old place; the second call below draws the
    // new one.
    Invalidate();
    const Rect old = rect_;
    rect_ = rect;
    if (rect.left != old.left || rect.top != old.top)
        MoveBy({rect.left - old.left, rect.top - old.top});
    Invalidate();
}

void CPaintObject::Open() {
    CVisualOb::Open();
    Invalidate();
}

void CPaintObject::Close() {
    if (!HasFlags(VF_OPEN))
        return;
    // Asked for while still open, because InvalidateRect ignores a closed object.
    Invalidate();
    CVisualOb::Close();
}

void CPaintObject::SetFocus() {
    if (focusObject == this)
        return;
    // Keys reach a windowless object only through its window, so that window takes the display's
    // focus first.
    if (CWndOb* window = FindWindowOb())
        if (window->window() != nullptr)
            window->window()->set_focus();
    CVisualOb::SetFocus();
    if (IsEditable() && HasFlags(VF_SELECTABLE))
        Invalidate();
}

void CPaintObject::KillFocus() {
    CVisualOb::KillFocus();
    if (IsEditable() && HasFlags(VF_SELECTABLE))
        Invalidate();
}

void CPaintObject::SetSelected(bool state) {
    if (state == IsSelected())
        return;
    CVisualOb::SetSelected(state);
    Invalidate();
}

void CPaintObject::OnNotify(Notifier* sender, int32_t code, intptr_t argument) {
    if (code == NC_SELECTION || code == NC_HIGHLIGHT) {
        if (HasFlags(VF_SELECTABLE))
            Invalidate();
        return;
    }
    CVisualOb::OnNotify(sender, code, argument);
}

void CPaintObject::Paint(DC& dc) {
    vl::gui::DecorationState state;
    state.editable = IsEditable();
    state.focused = focusObject == this;
    state.selected = IsSelected();
    state.selectable = HasFlags(VF_SELECTABLE);
    state.size_grip = HasFlags(VF_SIZE_GRIP);
    vl::gui::paint_focus_and_grip(dc, GetBounds(), state);
}

void CPaintObject::Draw(DC& dc) {
    if (!HasFlags(VF_OPEN))
        return;
    Paint(dc);
    PaintChildren(dc);
}
