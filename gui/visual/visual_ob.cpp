/*
 * Implements the default behaviour of a node in the visual tree: child lists, coordinates,
 * painting, selection, focus and mouse gestures. Questions and unhandled events climb to the
 * parent until an override answers, while presses descend to the topmost child under the point. A
 * press may set the capture owner, and later moves and releases go only to that object. The
 * gesture state is class-wide, so one gesture runs at a time. Child lists run front to back: hit
 * tests read them forwards and painting backwards.
 */
#include "gui/visual/visual_ob.h"

#include <algorithm>
#include <climits>

#include "document/doc_ob.h"
#include "document/notification_codes.h"
#include "document/project_document.h"
#include "gui/visual/modifier_keys.h"
#include "gui/visual/popup_menu.h"
#include "gui/visual/wnd_ob.h"

CVisualOb* CVisualOb::focusObject = nullptr;
CVisualOb* CVisualOb::keyListener = nullptr;
CVisualOb* CVisualOb::captureOwner = nullptr;
CVisualOb* CVisualOb::contextObject = nullptr;
// Held in the coordinates of the object being dragged or resized, not the window's.
vl::ui::Point CVisualOb::lastPoint{};
bool CVisualOb::resizing = false;
bool CVisualOb::dragged = false;
// Set by a plain press on an object already selected; the release then decides whether the
// selection shrinks to it.
bool CVisualOb::plainClickPending = false;

CVisualOb::CVisualOb() = default;

CVisualOb::~CVisualOb() {
    if (HasFlags(VF_UNLINK_ON_DESTROY) && parent_ != nullptr)
        parent_->RemoveChild(this);
    ForgetClassWideState();
}

void CVisualOb::ForgetClassWideState() {
    if (focusObject == this)
        focusObject = nullptr;
    if (keyListener == this)
        keyListener = nullptr;
    // A panel rebuilt or closed in the middle of a gesture must not leave the next move or
    // release, or the next menu command, to an object that is gone.
    if (captureOwner == this)
        captureOwner = nullptr;
    if (contextObject == this)
        contextObject = nullptr;
}

void CVisualOb::OnNotify(Notifier* sender, int32_t code, intptr_t argument) {
    CDocOb* document = DocumentObject();
    // Only the object's own document counts, and a rectangle change is applied only when it is for
    // this view kind.
    if (document == nullptr || sender != static_cast<Notifier*>(document))
        return;
    if (code == NC_BRING_TO_FRONT) {
        MoveToFront();
    } else if (code == NC_RECT_CHANGED && argument == ViewKind()) {
        const DocRect r = document->GetRect(ViewKind());
        SetRect({r.left, r.top, r.right, r.bottom});
    }
}

std::string CVisualOb::GetTooltipText() {
    if (HasFlags(VF_TOOLTIP_FROM_PARENT) && parent_ != nullptr)
        return parent_->GetTooltipText();
    return {};
}

// The nearest overriding ancestor decides; a tree without one counts as locked.
bool CVisualOb::IsEditable() {
    return parent_ != nullptr && parent_->IsEditable();
}

vl::gui::SkinInfo* CVisualOb::GetSkin() {
    return parent_ != nullptr ? parent_->GetSkin() : nullptr;
}

void CVisualOb::OnKeyDown(int key, int repeat, int flags) {
    // The test against this object stops a listener that uses this default from calling itself
    // forever.
    if (keyListener != nullptr && keyListener != this)
        keyListener->OnKeyDown(key, repeat, flags);
}

void CVisualOb::OnKeyUp(int key, int repeat, int flags) {
    if (keyListener != nullptr && keyListener != this)
        keyListener->OnKeyUp(key, repeat, flags);
}

void CVisualOb::KillFocus() {
    if (focusObject == this)
        focusObject = nullptr;
}

vl::ui::Point CVisualOb::ToWindowCoords(int x, int y) {
    x += rect_.left;
    y += rect_.top;
    return parent_ != nullptr ? parent_->ToWindowCoords(x, y) : Point{x, y};
}

void CVisualOb::SetCapture() {
    // Each ancestor writes itself into captureOwner on the way, so this object must make its own
    // assignment last to end up as the owner.
    if (parent_ != nullptr)
        parent_->SetCapture();
    captureOwner = this;
}

int CVisualOb::ViewKind() {
    return parent_ != nullptr ? parent_->ViewKind() : kPanelViewKind;
}

void CVisualOb::OnMouseWheel(int flags, int delta, int x, int y) {
    if (parent_ == nullptr)
        return;
    const Point p = MapPoint(parent_, {x, y});
    parent_->OnMouseWheel(flags, delta, p.x, p.y);
}

void CVisualOb::RepaintChild(CVisualOb* child) {
    if (parent_ != nullptr)
        parent_->RepaintChild(child);
}

// The default only passes the call down. It walks a copy of the list because a child may be
// reordered meanwhile; the copy does not protect against a child being deleted.
void CVisualOb::BringToFront() {
    if (ChildList* children = Children())
        for (CVisualOb* child : ChildList(*children))
            child->BringToFront();
}

void CVisualOb::SetFocus() {
    if (focusObject == this)
        return;
    // The old holder is told while focusObject still points to it, because KillFocus does nothing
    // for an object that is not the current one.
    if (focusObject != nullptr)
        focusObject->KillFocus();
    focusObject = this;
}

void CVisualOb::SetSelected(bool state) {
    if (state == IsSelected())
        return;
    // Not exclusive: the selection of other objects stays as it is.
    if (CDocOb* document = DocumentObject())
        document->SetSelected(state, false);
}

bool CVisualOb::IsSelected() {
    CDocOb* document = DocumentObject();
    return document != nullptr && document->IsSelected();
}

void CVisualOb::AddContextMenuItems(CMenu* menu, int x, int y) {
    if (HasFlags(VF_MENU_FROM_PARENT | VF_HIT_CHILDREN)) {
        if (parent_ != nullptr)
            parent_->AddContextMenuItems(menu, x, y);
        return;
    }
    if (CDocOb* document = DocumentObject()) {
        // The items may come from an ancestor of the object clicked, so the context moves to the
        // object whose document fills the menu.
        contextObject = this;
        document->AddMenuItems(menu, x, y);
    }
}

void CVisualOb::ShowContextMenu(Point point) {
    CVisualOb* target = ChildAt(point);
    // Also serves as a witness: a target destroyed during the press clears this pointer in its
    // destructor, so the comparison below fails and no menu opens.
    contextObject = target;
    target->NotifyPressed();
    // Pressing may have rebuilt the panel under the point.
    if (contextObject != target)
        return;
    CMenu menu;
    const Point inner = MapPoint(target, point);
    target->AddContextMenuItems(&menu, inner.x, inner.y);
    CWndOb* window = Window() != nullptr ? Window() : FindWindowOb();
    if (window != nullptr && !menu.empty())
        window->OpenMenu(std::move(menu), point);
}

void CVisualOb::OnCommand(int id, int x, int y) {
    CDocOb* document = DocumentObject();
    // Ids 32908 to 33908 climb to the parent even when there is a document; 32907, for example,
    // goes to the document. Without a document every id climbs, and at the root it is dropped.
    if (document != nullptr && (id < 32908 || id > 33908)) {
        document->OnCommand(ViewKind(), id);
        return;
    }
    if (parent_ == nullptr)
        return;
    const Point p = MapPoint(parent_, {x, y});
    parent_->OnCommand(id, p.x, p.y);
}

// Only hands the offset to the children; this object's own rectangle is changed by OffsetBy.
void CVisualOb::MoveBy(Point offset) {
    if (ChildList* children = Children())
        for (CVisualOb* child : ChildList(*children))
            child->MoveBy(offset);
}

void CVisualOb::Close() {
    if (!HasFlags(VF_OPEN))
        return;
    // Owned children are deleted, so they are gone after a close, while the others are merely
    // closed and can be opened again.
    DeleteOwnedChildren();
    CloseChildren();
    SetFlags(VF_OPEN, false);
    if (CDocOb* document = DocumentObject())
        document->RemoveListener(this);
}

void CVisualOb::Open() {
    SetFlags(VF_OPEN, true);
    OpenChildren();
}

bool CVisualOb::HitTest(Point point) {
    if (!GetBounds().contains(point))
        return false;
    // Such an object is hit only where one of its children is, so a click in a gap between them
    // falls through to whatever lies behind.
    const bool by_children =
        HasFlags(VF_HIT_CHILDREN) || (HasFlags(VF_HIT_CHILDREN_WHEN_LOCKED) && !IsEditable());
    if (!by_children)
        return true;
    if (ChildList* children = Children())
        for (CVisualOb* child : *children) {
            // A child's rectangle is in this object's coordinates: with a child at left 20, top
            // 10, the point 25, 12 becomes 5, 2 for the child.
            const Rect r = child->GetRect();
            if (child->HitTest({point.x - r.left, point.y - r.top}))
                return true;
        }
    return false;
}

// The front of the list is the top of the stack. The child must not be in a list already, as
// neither a duplicate nor an earlier parent is looked for.
void CVisualOb::AddChild(CVisualOb* child, bool at_front) {
    ChildList* children = Children();
    if (children == nullptr || child == nullptr)
        return;
    if (at_front)
        children->insert(children->begin(), child);
    else
        children->push_back(child);
    child->parent_ = this;
}

void CVisualOb::AdoptChild(CVisualOb* child, bool at_front) {
    if (child == nullptr)
        return;
    // This flag is what makes DeleteOwnedChildren delete the child; one added with AddChild alone
    // stays with its creator.
    child->SetFlags(VF_OWNED, true);
    AddChild(child, at_front);
}

// Unlinks without deleting and leaves the ownership flag set, so the caller must take care of the
// object from here on.
void CVisualOb::RemoveChild(CVisualOb* child) {
    ChildList* children = Children();
    if (children == nullptr)
        return;
    auto it = std::find(children->begin(), children->end(), child);
    if (it == children->end())
        return;
    children->erase(it);
    child->parent_ = nullptr;
}

// Returns true when nothing changed, not when it succeeded: setting a bit that is already set
// gives true, clearing it then gives false.
bool CVisualOb::SetFlags(uint32_t mask, bool set) {
    const uint32_t before = flags_;
    flags_ = set ? (flags_ | mask) : (flags_ & ~mask);
    return flags_ == before;
}

void CVisualOb::OpenChildren() {
    if (ChildList* children = Children())
        for (CVisualOb* child : ChildList(*children))
            if (!child->HasFlags(VF_OPEN))
                child->Open();
}

void CVisualOb::CloseChildren() {
    if (ChildList* children = Children())
        for (CVisualOb* child : ChildList(*children))
            child->Close();
}

void CVisualOb::DeleteOwnedChildren() {
    ChildList* children = Children();
    if (children == nullptr)
        return;
    // Each deletion may change the list (a child unlinks itself), so take the owned ones out
    // first.
    ChildList owned;
    // Clearing the parent pointer keeps a child's destructor from calling RemoveChild on the list
    // being walked.
    for (auto it = children->begin(); it != children->end();) {
        if ((*it)->HasFlags(VF_OWNED)) {
            owned.push_back(*it);
            (*it)->parent_ = nullptr;
            it = children->erase(it);
        } else {
            ++it;
        }
    }
    for (CVisualOb* child : owned)
        delete child;
}

void CVisualOb::ResortChild(CVisualOb* child) {
    if (!IsEditable())
        return;
    ChildList* children = Children();
    if (children == nullptr)
        return;
    auto it = std::find(children->begin(), children->end(), child);
    if (it == children->end())
        return;
    children->erase(it);
    const int order = child->ZOrder();
    // The list is kept by falling z-order, and the child goes ahead of its equals: an order of 3
    // put into 5, 3, 1 lands between 5 and the old 3.
    auto place = std::find_if(children->begin(), children->end(),
                              [order](CVisualOb* sibling) { return sibling->ZOrder() <= order; });
    children->insert(place, child);
}

void CVisualOb::MoveToFront() {
    // The document goes first, because ResortChild reads the z-order again to find the new place.
    if (CDocOb* document = DocumentObject())
        document->BringToFront();
    if (parent_ != nullptr)
        parent_->ResortChild(this);
    BringToFront();
}

// Descends to the deepest object hit and returns this object when no child is, so the result is
// never null. The first hit wins, as the front child lies on top.
CVisualOb* CVisualOb::ChildAt(Point point) {
    if (ChildList* children = Children())
        for (CVisualOb* child : *children) {
            const Rect r = child->GetRect();
            const Point inner{point.x - r.left, point.y - r.top};
            if (child->HitTest(inner))
                return child->ChildAt(inner);
        }
    return this;
}

vl::ui::Point CVisualOb::MapPoint(CVisualOb* target, Point point) {
    // Both origins are measured from the root, so the two objects must belong to the same tree.
    // From an object at 30, 20 to one at 100, 50, the point 5, 5 becomes -65, -25.
    const Point from = ToWindowCoords(0, 0);
    const Point to = target->ToWindowCoords(0, 0);
    return {point.x + from.x - to.x, point.y + from.y - to.y};
}

CWndOb* CVisualOb::FindWindowOb() {
    // Starts at the parent, so callers that accept the object itself as the window ask Window()
    // first.
    for (CVisualOb* up = parent_; up != nullptr; up = up->parent_)
        if (CWndOb* window = up->Window())
            return window;
    return nullptr;
}

vl::ui::Rect CVisualOb::WindowRect() {
    CWndOb* window = FindWindowOb();
    if (window == nullptr || parent_ == nullptr)
        return rect_;
    // The rectangle is in the parent's coordinates, so it is the parent's origin that is mapped;
    // the scroll offset is then taken off.
    const Point origin = parent_->MapPoint(window, {0, 0});
    const Point scroll = window->ScrollOffset();
    return rect_.offset(origin.x - scroll.x, origin.y - scroll.y);
}

void CVisualOb::PaintChildren(DC& dc) {
    ChildList* children = Children();
    if (children == nullptr)
        return;
    // Painted from back to front, so that the front child covers the others.
    for (auto it = children->rbegin(); it != children->rend(); ++it) {
        CVisualOb* child = *it;
        const Rect r = child->GetRect();
        if (!dc.rect_visible(r))
            continue;
        dc.offset_viewport_origin(r.left, r.top);
        child->Draw(dc);
        // Undone for each child, or the next sibling would be painted shifted.
        dc.offset_viewport_origin(-r.left, -r.top);
    }
}

void CVisualOb::OffsetBy(Point offset) {
    SetRect(GetRect().offset(offset.x, offset.y));
}

void CVisualOb::ResizeBy(Point offset) {
    Rect r = GetRect();
    // Size stops at zero: left 10, right 40 and an offset of -50 give right 10, not -10.
    r.right = std::max(r.left, r.right + offset.x);
    r.bottom = std::max(r.top, r.bottom + offset.y);
    SetRect(r);
}

void CVisualOb::MoveChildrenBy(int dx, int dy) {
    ChildList* children = Children();
    if (children == nullptr)
        return;
    const ChildList copy(*children);
    for (auto it = copy.rbegin(); it != copy.rend(); ++it)
        (*it)->SetRect((*it)->GetRect().offset(dx, dy));
}

void CVisualOb::ClampChild(CVisualOb* child) {
    const Rect b = GetBounds();
    const Rect c = child->GetRect();
    // Keeps 20 units of the child within reach sideways and below, and its top edge from going
    // above the bounds. With bounds 200 wide, a child whose left is 190 moves by -10 to 180; one
    // whose right is 5 moves by 15 to 20.
    const int dx = std::max(0, b.left - c.right + 20) - std::max(0, c.left - b.right + 20);
    const int dy = std::max(0, b.top - c.top) - std::max(0, c.top + 20 - b.bottom);
    if (dx != 0 || dy != 0)
        child->OffsetBy({dx, dy});
}

void CVisualOb::KeepSelectedInside() {
    if (ChildList* children = Children())
        for (CVisualOb* child : ChildList(*children))
            if (child->IsSelected())
                ClampChild(child);
}

// Called on the parent of the object being dragged, so the whole selected group gets the same
// offset, though each member snaps to the grid by itself.
void CVisualOb::DragSelected(Point offset) {
    if (ChildList* children = Children())
        for (CVisualOb* child : ChildList(*children))
            if (child->IsSelected())
                child->DragBy(offset);
}

void CVisualOb::DragBy(Point offset) {
    // At least 1, as the grid size is a divisor below.
    const int g = std::max(1, parent_ != nullptr ? parent_->GridSize() : 1);
    const Rect r = GetRect();
    const int cx = (r.left + r.right) / 2;
    // The horizontal centre and the top edge snap to the grid, not the left edge. With a grid of
    // 8, left 10, right 30 and an offset of 5, the centre goes from 20 to 24, so the object moves
    // by 4.
    const int new_cx = g * ((cx + offset.x) / g);
    const int new_top = g * ((r.top + offset.y) / g);
    if (new_cx == cx && new_top == r.top)
        return;
    // Set only on a real move, so a press with a shake too small for the grid still ends as a
    // click.
    dragged = true;
    OffsetBy({new_cx - cx, new_top - r.top});
}

void CVisualOb::DropAt(Point point) {
    KeepSelectedInside();
    ChildList* children = Children();
    if (children == nullptr)
        return;
    for (CVisualOb* child : ChildList(*children)) {
        // The dragged objects lie under the pointer themselves, so they are skipped to find the
        // one they were dropped on.
        if (child->IsSelected())
            continue;
        const Rect r = child->GetRect();
        if (child->HitTest({point.x - r.left, point.y - r.top})) {
            child->AcceptDrop(this);
            // Only the topmost one hit takes the drop.
            return;
        }
    }
}

CDocOb* CVisualOb::NearestDocumentObject() {
    for (CVisualOb* up = this; up != nullptr; up = up->parent_)
        if (CDocOb* document = up->DocumentObject())
            return document;
    return nullptr;
}

// A plain press on an unselected object selects it alone at once. On a selected one it keeps the
// group, so that the group can be dragged, and leaves the narrowing to FinishSelection. Control
// toggles the object and shift adds it, both without touching the others; with both keys held,
// control decides.
void CVisualOb::ApplyClickSelection(CDocOb& object) {
    const bool shift = vl::gui::ModifierKeys::shift_held();
    const bool control = vl::gui::ModifierKeys::control_held();
    const bool state = !(control && object.IsSelected());
    const bool plain = !shift && !control;
    plainClickPending = plain;
    bool exclusive = false;
    if (!object.IsSelected() && plain) {
        exclusive = true;
        plainClickPending = false;
    }
    object.SetSelected(state, exclusive);
}

void CVisualOb::SelectOnClick() {
    dragged = false;
    if (CDocOb* document = NearestDocumentObject())
        ApplyClickSelection(*document);
    SetFocus();
    if (IsEditable() && HasFlags(VF_DRAGGABLE))
        MoveToFront();
}

// The parent is given this object instead of the one pressed, so each level learns which of its
// direct children contains the press.
void CVisualOb::OnChildPressed(CVisualOb* pressed) {
    (void)pressed;
    if (parent_ != nullptr)
        parent_->OnChildPressed(this);
}

void CVisualOb::OnChildReleased(CVisualOb* released) {
    (void)released;
    if (parent_ != nullptr)
        parent_->OnChildReleased(this);
}

CDocOb* CVisualOb::FinishSelection() {
    CDocOb* document = NearestDocumentObject();
    // Passes the current state on with the exclusive flag, which completes the plain click put off
    // by ApplyClickSelection. A drag leaves the group selected.
    if (document != nullptr && plainClickPending && !dragged)
        document->SetSelected(document->IsSelected(), true);
    return document;
}

void CVisualOb::ReleaseMouse() {
    captureOwner = nullptr;
    // The search includes this object, and only the nearest window releases its capture.
    for (CVisualOb* up = this; up != nullptr; up = up->parent_)
        if (CWndOb* window = up->Window()) {
            window->ReleaseWindowCapture();
            return;
        }
}

void CVisualOb::RouteLButtonDown(int flags, int x, int y) {
    CVisualOb* target = ChildAt({x, y});
    const Point p = MapPoint(target, {x, y});
    target->OnLButtonDown(flags, p.x, p.y);
}

void CVisualOb::RouteMouseMove(int flags, int x, int y) {
    // Without a capture owner moves are dropped, so an object that wants them must call SetCapture
    // on the press; releases follow the same rule.
    if (captureOwner == nullptr)
        return;
    const Point p = MapPoint(captureOwner, {x, y});
    captureOwner->OnMouseMove(flags, p.x, p.y);
}

void CVisualOb::RouteLButtonUp(int flags, int x, int y) {
    if (captureOwner == nullptr)
        return;
    const Point p = MapPoint(captureOwner, {x, y});
    captureOwner->OnLButtonUp(flags, p.x, p.y);
}

void CVisualOb::RouteMouseWheel(int flags, int delta, int x, int y) {
    // The wheel, unlike moves, still has a target without capture: the object under the point.
    CVisualOb* target = captureOwner != nullptr ? captureOwner : ChildAt({x, y});
    const Point p = MapPoint(target, {x, y});
    target->OnMouseWheel(flags, delta, p.x, p.y);
}

void CVisualOb::NotifyPressed() {
    if (parent_ != nullptr)
        parent_->OnChildPressed(this);
    // Taken after the parent's handler, so this object ends up with the focus even if that handler
    // moved it.
    SetFocus();
}

void CVisualOb::NotifyReleased() {
    if (parent_ != nullptr)
        parent_->OnChildReleased(this);
    SetFocus();
}

void CVisualOb::MoveFocus(int key) {
    if (key == VK_TAB)
        FocusNext(!vl::gui::ModifierKeys::shift_held());
    else if (key == VK_RETURN)
        FocusNext(true);
}

// Looks for the nearest higher or lower tab index among the siblings, then among the parent's
// siblings, and so on up. With indexes 1, 2 and 4, forward from 2 gives 4; from 4 there is no
// candidate and 1 is kept as the wrap. Negative indexes are left out.
void CVisualOb::FocusNext(bool forward) {
    CVisualOb* level = this;
    CVisualOb* wrap = nullptr;
    while (level->parent_ != nullptr) {
        CVisualOb* candidate = nullptr;
        // Reset at each level, so the wrap used at the end belongs to the last level searched.
        wrap = nullptr;
        const int own = level->tab_index_;
        if (ChildList* siblings = level->parent_->Children()) {
            for (CVisualOb* sibling : *siblings) {
                const int index = sibling->tab_index_;
                if (index < 0)
                    continue;
                if (forward) {
                    if (index > own && (candidate == nullptr || index < candidate->tab_index_))
                        candidate = sibling;
                    if (wrap == nullptr || index < wrap->tab_index_)
                        wrap = sibling;
                } else {
                    if (index < own && (candidate == nullptr || index > candidate->tab_index_))
                        candidate = sibling;
                    if (wrap == nullptr || index > wrap->tab_index_)
                        wrap = sibling;
                }
            }
        }
        if (candidate != nullptr) {
            candidate->SetFocus();
            return;
        }
        // A parent outside the tab order closes the group: the search stops here and wraps within
        // it.
        if (level->parent_->tab_index_ < 0)
            break;
        level = level->parent_;
    }
    CWndOb* window = level->Window() != nullptr ? level->Window() : level->FindWindowOb();
    if (wrap != nullptr) {
        // SetFocus returns at once for the object that has the focus, so with a single stop the
        // focus goes through the window first and the object loses and regains it.
        if (wrap == focusObject && window != nullptr)
            window->SetFocus();
        wrap->SetFocus();
    } else if (window != nullptr) {
        window->SetFocus();
    }
}

void CVisualOb::DefaultLButtonDown(int flags, int x, int y) {
    (void)flags;
    resizing = false;
    // Comes before the selection tests below, since a control click may just have deselected the
    // object.
    SelectOnClick();
    if (!IsEditable())
        return;
    const Rect b = GetBounds();
    // The grip is the bottom right corner: in bounds of 100 by 50 it begins at x 90 and y 40.
    if (IsSelected() && HasFlags(VF_SIZE_GRIP) && b.right - x <= 10 && b.bottom - y <= 10) {
        SetCapture();
        lastPoint = {x, y};
        resizing = true;
    } else if (IsSelected() && HasFlags(VF_DRAGGABLE)) {
        lastPoint = {x, y};
        SetSelected(true);
        SetCapture();
    }
}

void CVisualOb::DefaultMouseMove(int flags, int x, int y) {
    (void)flags;
    if (Point{x, y} == lastPoint)
        return;
    const Point offset{x - lastPoint.x, y - lastPoint.y};
    if (resizing) {
        ResizeBy(offset);
        // The top left corner stays put while resizing, so the reference point has to follow the
        // pointer. In a drag it stays, because the object moves along and its own coordinates with
        // it; whatever the grid held back remains in the next offset.
        lastPoint = {x, y};
    } else {
        if (CWndOb* window = FindWindowOb())
            window->AutoScroll(MapPoint(window, {x, y}));
        if (parent_ != nullptr)
            parent_->DragSelected(offset);
    }
    if (CDocOb* document = NearestDocumentObject())
        document->SetModified();
}

void CVisualOb::DefaultLButtonUp(int flags, int x, int y) {
    (void)flags;
    ReleaseMouse();
    // The drop comes before FinishSelection, so that KeepSelectedInside still sees the whole
    // selected group.
    if (IsEditable() && IsSelected() && HasFlags(VF_DRAGGABLE) && !resizing && parent_ != nullptr) {
        const Point p = MapPoint(parent_, {x, y});
        parent_->DropAt(p);
    }
    FinishSelection();
}
