/*
 * Wraps one widget of a panel control in a frame that can be selected, dragged, nudged and
 * resized. The control owns the stored rectangle: the frame writes changes to it and listens for
 * its notifications, with a flag to stop the two from calling each other in a loop. Opening starts
 * the listening, makes the widget if there is none and fits the frame to it; closing ends the
 * listening. A mouse press picks either a handle or a move, and the move and release handlers act
 * on that choice until the button goes up. Moves are passed to the parent, which applies them to
 * the selection.
 */
#include "gui/containers/control_frame.h"

#include <algorithm>

#include "document/control_ob.h"
#include "document/notification_codes.h"
#include "gui/containers/layout_visual_rect.h"
#include "gui/containers/single_child.h"
#include "gui/visual/wnd_ob.h"

namespace {

constexpr int VK_LEFT = 37;
constexpr int VK_UP = 38;
constexpr int VK_RIGHT = 39;
constexpr int VK_DOWN = 40;
// A handle is stored as column + 16 * row, so the bottom middle one is 1 + 32 = 33; % and / take
// it apart again.
constexpr int kHandleRowStep = 16;

// Every fourth pixel of a row, shifted by two on alternate rows.
constexpr vl::ui::MonoPattern8 kBandPattern{{0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44}};

}  // namespace

control_frame::control_frame(control_ob* control) : control_(control), followed_(control, this) {
    SetFlags(VF_OWNED | VF_DRAGGABLE | VF_SELECTABLE | VF_HIT_CHILDREN_WHEN_LOCKED, true);
    if (control_ != nullptr)
        rect_ = vl::gui::panel_rect_of(*control_);
}

// Owned children are deleted first; those left belong to others and must not keep a pointer to
// this frame. The loop runs over a copy of the list, so clearing a parent may change children_.
control_frame::~control_frame() {
    Close();
    DeleteOwnedChildren();
    for (CVisualOb* child : ChildList(children_))
        child->SetParent(nullptr);
}

// One factory shared by all frames, made on first use and returned by reference so it can be
// assigned. While it is empty, Open() makes no widget.
control_frame::WidgetFactory& control_frame::widget_factory() {
    static WidgetFactory factory;
    return factory;
}

CDocOb* control_frame::DocumentObject() {
    return control_;
}

// The frame holds one child, so the previous one is dropped before the new one goes in.
void control_frame::AddChild(CVisualOb* child, bool at_front) {
    if (child == nullptr)
        return;
    vl::gui::drop_single_child(children_);
    CPaintObject::AddChild(child, at_front);
}

bool control_frame::ChildResizable() const {
    CVisualOb* child = Child();
    return child != nullptr && child->HasFlags(VF_SIZE_GRIP);
}

bool control_frame::ShowsBand() {
    return IsEditable() && IsSelected();
}

void control_frame::Open() {
    followed_.follow();
    // A group's frame holds the group's visual from the start; a free control's widget is made
    // for each opening.
    if (Child() == nullptr && control_ != nullptr && widget_factory())
        if (CVisualOb* widget = widget_factory()(*control_))
            AdoptChild(widget, true);
    ResizeToPreferred();
    CPaintObject::Open();
    // A group's members make their widgets as they open: only now is its extent known.
    ResizeToPreferred();
}

void control_frame::Close() {
    if (!HasFlags(VF_OPEN))
        return;
    CPaintObject::Close();
    followed_.left();
}

// Asks the control rather than rect_, which is just the last rectangle set here. rect_ answers
// once the control is gone.
vl::ui::Rect control_frame::GetRect() {
    if (control_ == nullptr)
        return rect_;
    const DocRect r = control_->GetRect(ViewKind());
    return {r.left, r.top, r.right, r.bottom};
}

void control_frame::SetRect(const Rect& rect) {
    // control_->SetRect() below notifies this frame, which may come back here; the flag ends that
    // recursion.
    if (storing_rect_)
        return;
    // Must run before rect_ changes, so that the area being left is repainted too.
    if (Parent() != nullptr && HasFlags(VF_OPEN))
        Parent()->InvalidateRect(rect_);
    rect_ = rect;
    if (CVisualOb* child = Child()) {
        // A selected frame leaves a margin on each side, so the child gets the width and height
        // less two margins.
        const int m = IsSelected() ? kMarginPixels : 0;
        child->SetRect({m, m, rect.width() - m, rect.height() - m});
    }
    Invalidate();
    if (control_ != nullptr) {
        // The control tells its listeners (this frame among them) of the new rectangle.
        storing_rect_ = true;
        control_->SetRect(ViewKind(), DocRect{rect.left, rect.top, rect.right, rect.bottom});
        storing_rect_ = false;
    }
}

vl::ui::Size control_frame::GetPreferredSize() {
    Size size = Child() != nullptr ? Child()->GetPreferredSize() : Size{0, 0};
    if (IsSelected()) {
        size.width += 2 * kMarginPixels;
        size.height += 2 * kMarginPixels;
    }
    return size;
}

// Keeps the top left corner and takes the size from the child, plus the margins while selected.
void control_frame::ResizeToPreferred() {
    const Rect r = GetRect();
    const Size size = GetPreferredSize();
    SetRect({r.left, r.top, r.left + size.width, r.top + size.height});
}

void control_frame::OnNotify(Notifier* sender, int32_t code, intptr_t argument) {
    if (control_ != nullptr && sender == static_cast<Notifier*>(control_)) {
        if (code == NC_SELECTION && HasFlags(VF_SELECTABLE)) {
            // The control reports its rectangle grown by the margin while selected: the frame
            // grows and shrinks around a widget that stays where it is.
            SetRect(GetRect());
            return;
        }
        if (code == NC_OBJECT_DYING) {
            // From here on the control must not be used: the pointer is cleared and the follower
            // told to forget it.
            control_ = nullptr;
            followed_.forget();
            return;
        }
    }
    CPaintObject::OnNotify(sender, code, argument);
}

bool control_frame::HitTest(Point point) {
    const Rect bounds = GetBounds();
    if (ShowsBand()) {
        if (!bounds.contains(point))
            return false;
        const Rect inner{kMarginPixels, kMarginPixels, bounds.right - kMarginPixels,
                         bounds.bottom - kMarginPixels};
        if (!inner.contains(point))
            return true;
    }
    // A frame without a widget is never hit.
    CVisualOb* child = Child();
    if (child == nullptr)
        return false;
    const Rect r = child->GetRect();
    // The child tests points in its own coordinates, so its top left corner is subtracted.
    return child->HitTest({point.x - r.left, point.y - r.top});
}

vl::ui::Rect control_frame::HandleRect(int column, int row) {
    const int w = rect_.width();
    const int h = rect_.height();
    // Columns 0, 1 and 2 give the left edge, the middle and the right edge: with w - kHandlePixels
    // = 94, x is 0, 47 and 94.
    const int x = column * (w - kHandlePixels) * 2 / 4;
    const int y = row * (h - kHandlePixels) * 2 / 4;
    return {x, y, x + kHandlePixels, y + kHandlePixels};
}

void control_frame::Paint(DC& dc) {
    if (!ShowsBand())
        return;
    const int w = rect_.width();
    const int h = rect_.height();
    for (int x = 0; x < w; x += kMarginPixels) {
        // The last piece is cut to the width that is left, so the band does not run past the
        // frame.
        const int piece = std::min(kMarginPixels, w - x);
        dc.xor_pattern({x, 0, x + piece, kMarginPixels}, kBandPattern);
        dc.xor_pattern({x, h - kMarginPixels, x + piece, h}, kBandPattern);
    }
    // The side bands start below the top band and stop above the bottom one: a second XOR in the
    // corners would undo the first.
    if (h - kMarginPixels > kMarginPixels)
        for (int y = kMarginPixels; y < h - kMarginPixels; y += kMarginPixels) {
            const int piece = std::min(kMarginPixels, h - kMarginPixels - y);
            dc.xor_pattern({0, y, kMarginPixels, y + piece}, kBandPattern);
            dc.xor_pattern({w - kMarginPixels, y, w, y + piece}, kBandPattern);
        }
    if (!ChildResizable())
        return;
    const vl::ui::Brush previous = dc.select_brush(vl::ui::Brush::solid(0xFFFFFF));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (row != 1 || column != 1)
                dc.rectangle(HandleRect(column, row));
    dc.select_brush(previous);
}

void control_frame::HandleLButtonDown(int flags, int x, int y) {
    (void)flags;
    active_handle_ = kNoHandle;
    // A grip resize of another object must not keep this press from dropping on release.
    resizing = false;
    // Comes before the selection test, so a selection change made during this call counts for the
    // same press.
    NotifyPressed();
    // A locked panel keeps its layout.
    if (!IsSelected() || !IsEditable())
        return;
    // Handles are tried before a move, since they lie inside the frame and a press there would
    // otherwise start a drag.
    if (ChildResizable())
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) {
                if ((row == 1 && column == 1) || !HandleRect(column, row).contains({x, y}))
                    continue;
                active_handle_ = column + kHandleRowStep * row;
                SetCapture();
                lastPoint = {x, y};
                return;
            }
    lastPoint = {x, y};
    SetSelected(true);
    SetCapture();
}

void control_frame::HandleMouseMove(int flags, int x, int y) {
    (void)flags;
    if (captureOwner != this)
        return;
    const int dx = x - lastPoint.x;
    const int dy = y - lastPoint.y;
    if (dx == 0 && dy == 0)
        return;
    // lastPoint is left alone in a move: the coordinates are relative to the frame, which travels
    // with the pointer.
    if (active_handle_ == kNoHandle) {
        if (CWndOb* window = FindWindowOb())
            window->AutoScroll(MapPoint(window, {x, y}));
        if (Parent() != nullptr)
            Parent()->DragSelected({dx, dy});
    } else {
        const int column = active_handle_ % kHandleRowStep;
        const int row = active_handle_ / kHandleRowStep;
        const Size least = GetPreferredSize();
        Rect r = GetRect();
        // The left edge stops where the preferred width remains: with right at 100 and a least
        // width of 30 it goes no further than 70. The frame's origin moves along, so lastPoint
        // stays.
        if (column == 0)
            r.left = std::min(r.left + dx, r.right - least.width);
        if (column == 2) {
            r.right = std::max(r.right + dx, r.left + least.width);
            // Moving the right edge leaves the origin in place, so lastPoint has to advance, or
            // the same distance would be added again on the next move. The bottom edge works
            // alike.
            lastPoint.x = x;
        }
        if (row == 0)
            r.top = std::min(r.top + dy, r.bottom - least.height);
        if (row == 2) {
            r.bottom = std::max(r.bottom + dy, r.top + least.height);
            lastPoint.y = y;
        }
        SetRect(r);
    }
    if (control_ != nullptr)
        control_->SetModified();
}

void control_frame::HandleLButtonUp(int flags, int x, int y) {
    (void)flags;
    ReleaseMouse();
    if (IsEditable() && IsSelected() && HasFlags(VF_DRAGGABLE) && !resizing &&
        Parent() != nullptr) {
        // DropAt() belongs to the parent, so the point is mapped into its coordinates first.
        const Point p = MapPoint(Parent(), {x, y});
        Parent()->DropAt(p);
    }
    active_handle_ = kNoHandle;
    NotifyReleased();
}

// An arrow key moves the parent's selection by one pixel. The base class receives the key in
// either case, also when the panel is locked.
void control_frame::HandleKeyDown(int key, int repeat, int flags) {
    Point nudge;
    switch (key) {
        case VK_LEFT:
            nudge = {-1, 0};
            break;
        case VK_UP:
            nudge = {0, -1};
            break;
        case VK_RIGHT:
            nudge = {1, 0};
            break;
        case VK_DOWN:
            nudge = {0, 1};
            break;
        default:
            break;
    }
    if ((nudge.x != 0 || nudge.y != 0) && IsEditable() && Parent() != nullptr)
        Parent()->DragSelected(nudge);
    CPaintObject::HandleKeyDown(key, repeat, flags);
}
