/*
 * Shows a container as a view: child visuals are added, reopened and removed as notifications
 * arrive, and mouse gestures and menu commands become selections, wires and container edits. The
 * container is not owned; the view listens to it and drops the pointer when it dies. A drag runs
 * from press through moves to release under the mouse capture, with wire_mode_ telling a wire from
 * a selection band. Its shape is drawn by inverting pixels, so the shape between lastPoint and
 * drag_end_ has to be inverted again before either point changes.
 */
#include "gui/visual/panel_root.h"

#include <algorithm>
#include <climits>

#include "document/container.h"
#include "document/line2.h"
#include "document/notification_codes.h"
#include "document/plug2.h"
#include "gui/menus/insert_menus.h"
#include "gui/panel/plug_label.h"
#include "gui/skins/anim_bitmap.h"
#include "gui/skins/skin_manager.h"
#include "gui/visual/headless_display.h"
#include "gui/visual/modifier_keys.h"
#include "gui/visual/popup_menu.h"
#include "gui/visual/wnd_ob.h"

namespace {

// Transparency mode the background is asked for; it draws as a plain picture.
constexpr int32_t kBackgroundMode = 1;
constexpr int kAboutCommand = 34923;
// Commands the container runs for its view.
constexpr int kContainerCommandA = 34915;
constexpr int kContainerCommandB = 34917;
constexpr int kPasteCommand = 34919;
// A skin of the manager's list, by position.
constexpr int kSkinChoiceFirst = 35128;
// The range holds 50 positions: 35128 is skin 0 and 35177 is skin 49.
constexpr int kSkinChoiceLast = 35177;
// A module type of the insert menu, by position.
constexpr int kInsertModuleFirst = 32908;
// Room for 1000 types, positions 0 to 999; the range must stay clear of the other command numbers.
constexpr int kInsertModuleLast = 33907;

}  // namespace

CMyView::CMyView() {
    SetFlags(VF_FILL_WIDTH | VF_OWNED | VF_FILL_HEIGHT, true);
}

// The listener goes first, so the container cannot notify a view that is half gone. Owned children
// are deleted after closing; those left belong to others and only lose their parent pointer, which
// would otherwise dangle.
CMyView::~CMyView() {
    if (container_ != nullptr)
        container_->RemoveListener(this);
    Close();
    DeleteOwnedChildren();
    for (CVisualOb* child : ChildList(children_))
        child->SetParent(nullptr);
}

// Leaves the old container before joining the new one. Null is allowed and just detaches the view.
void CMyView::SetContainer(CContainer* container) {
    if (container_ != nullptr)
        container_->RemoveListener(this);
    container_ = container;
    if (container_ != nullptr)
        container_->AddListener(this);
}

vl::gui::SkinInfo* CMyView::GetSkin() {
    vl::gui::SkinManager* manager = vl::gui::SkinManager::instance();
    // Only a panel view follows its container's skin. Other view kinds, and a panel without
    // container or skin manager, use the inherited one.
    if (ViewKind() == kPanelViewKind && container_ != nullptr && manager != nullptr)
        return manager->FindSkin(container_->SkinName());
    return CPaintObject::GetSkin();
}

void CMyView::UpdateBackground() {
    if (ViewKind() != kPanelViewKind)
        return;
    vl::gui::SkinInfo* skin = GetSkin();
    // The picture is looked up here and kept, so this has to run again whenever the skin changes;
    // Open and the skin notification do so.
    background_ = skin != nullptr ? skin->GetBitmap("background", kBackgroundMode) : nullptr;
}

bool CMyView::IsEditable() {
    return container_ != nullptr && container_->IsEditable();
}

void CMyView::Open() {
    UpdateBackground();
    CPaintObject::Open();
}

void CMyView::Paint(DC& dc) {
    if (!HasFlags(VF_OPEN) || background_ == nullptr)
        return;
    const vl::gui::SkinPicture& picture = background_->picture();
    int w = background_->geometry.frame_width;
    int h = background_->geometry.frame_height;
    // A frame size the picture cannot have would never advance the tiling.
    if (w <= 0 || h <= 0 || w > picture.width() || h > picture.height()) {
        w = picture.width();
        h = picture.height();
    }
    if (w <= 0 || h <= 0)
        return;
    // A background with a response code is drawn once at the origin instead of being tiled.
    if (background_->geometry.response_code != 0) {
        picture.Draw(dc, 0, 0, w, h, 0, 0);
        return;
    }
    const Rect clip = dc.clip_box();
    // Rounds down to a multiple of step for negative values too, where plain division would round
    // towards zero and leave a gap. With step 100, 250 gives 200 and -5 gives -100. The step must
    // be positive, which the checks above ensure.
    auto floor_to = [](int v, int step) {
        return v >= 0 ? v / step * step : -((-v + step - 1) / step) * step;
    };
    // Only tiles that touch the clip box are drawn, yet they start at multiples of the tile size,
    // so partial repaints line up with earlier ones.
    for (int y = floor_to(clip.top, h); y < clip.bottom; y += h)
        for (int x = floor_to(clip.left, w); x < clip.right; x += w)
            picture.Draw(dc, x, y, w, h, 0, 0);
}

// The argument of a notification is an object's address; it is only compared here, not followed.
// The first matching child is returned.
CVisualOb* CMyView::ChildShowing(intptr_t document_object) {
    for (CVisualOb* child : children_)
        if (reinterpret_cast<intptr_t>(child->DocumentObject()) == document_object)
            return child;
    return nullptr;
}

void CMyView::OnNotify(Notifier* sender, int32_t code, intptr_t argument) {
    // Checked before anything else handles the message, so nothing below can use the dying
    // container. There is no RemoveListener call on this path.
    if (container_ != nullptr && sender == static_cast<Notifier*>(container_) &&
        code == NC_OBJECT_DYING) {
        container_ = nullptr;
        return;
    }
    CPaintObject::OnNotify(sender, code, argument);
    switch (code) {
        case 4:
            Invalidate();
            break;
        case 13:
            // The scroll decorator around this panel moved: the container keeps the position.
            if (sender == nullptr && container_ != nullptr && argument != 0) {
                // The argument is the address of a point, read only during this call.
                const auto* position = reinterpret_cast<const vl::ui::Point*>(argument);
                container_->SetScroll(ViewKind(), position->x, position->y);
            }
            break;
        case NC_STRUCTURE_CHANGED:
            if (CVisualOb* child = ChildShowing(argument);
                child != nullptr && child->HasFlags(VF_OPEN)) {
                // Closing and opening lets the child build itself anew from its changed object. A
                // closed child is skipped, as it will do this when it opens.
                child->Close();
                child->Open();
                child->MoveToFront();
            }
            break;
        case NC_CHILD_REMOVED:
            if (CVisualOb* child = ChildShowing(argument)) {
                // The child leaves the tree before it is deleted, so children_ never holds a dead
                // pointer. Its area is then invalidated through the panel, using the rectangle it
                // still carries.
                RemoveChild(child);
                if (CPaintObject* painted = dynamic_cast<CPaintObject*>(child))
                    InvalidateRect(painted->GetRect());
                delete child;
            }
            break;
        case NC_CHILD_ADDED:
            if (container_ != nullptr && sender == static_cast<Notifier*>(container_) &&
                argument != 0) {
                // A null visual means the object has nothing to show in this kind of view, and
                // nothing is added.
                if (CVisualOb* visual =
                        reinterpret_cast<CDocOb*>(argument)->CreateVisual(ViewKind())) {
                    // The caller of CreateVisual owns what it makes.
                    AdoptChild(visual, false);
                    // A child added to a closed panel stays closed. Opening comes after adoption,
                    // because a visual without a parent cannot pass on its invalidations.
                    if (HasFlags(VF_OPEN))
                        visual->Open();
                    ClampChild(visual);
                }
            }
            break;
        case NC_SKIN_CHANGED:
            // The panel's own background is renewed before the open children are reopened.
            UpdateBackground();
            for (CVisualOb* child : ChildList(children_))
                if (child->HasFlags(VF_OPEN)) {
                    child->Close();
                    child->Open();
                }
            Invalidate();
            break;
        default:
            break;
    }
}

void CMyView::OnChildPressed(CVisualOb* child) {
    dragged = false;
    if (CDocOb* document = child->DocumentObject()) {
        const bool shift = vl::gui::ModifierKeys::shift_held();
        const bool control = vl::gui::ModifierKeys::control_held();
        const bool plain = !shift && !control;
        plainClickPending = plain;
        bool exclusive = false;
        // A plain press on an unselected object selects it alone at once. On a selected object it
        // changes nothing yet and leaves plainClickPending set, so a whole group can still be
        // dragged; the release decides.
        if (!document->IsSelected() && plain) {
            exclusive = true;
            plainClickPending = false;
        }
        // Control on a selected object deselects it. Other presses select, and with Shift or
        // Control the rest of the selection stays.
        document->SetSelected(!(control && document->IsSelected()), exclusive);
    }
    if (IsEditable() && child->HasFlags(VF_DRAGGABLE))
        child->MoveToFront();
}

void CMyView::OnChildReleased(CVisualOb* child) {
    CDocOb* document = child->DocumentObject();
    // A plain click without a drag on an object that was already selected now reduces the
    // selection to that object.
    if (document != nullptr && plainClickPending && !dragged)
        document->SetSelected(document->IsSelected(), true);
}

void CMyView::AddContextMenuItems(CMenu* menu, int, int) {
    // An editable container offers its insert menus; the plug-in's panel is never editable.
    if (container_ != nullptr && IsEditable()) {
        contextObject = this;
        vl::gui::AddInsertMenu(*menu, *container_, ViewKind());
    }
    if (about_text_.empty())
        return;
    // Set even without insert menus, so the chosen "About..." command has an object to go to.
    contextObject = this;
    menu->AppendMenu(kAboutCommand, "About...");
}

void CMyView::OnCommand(int id, int x, int y) {
    if (id == kAboutCommand) {
        ShowAbout();
        return;
    }
    if (container_ != nullptr) {
        if (id == kContainerCommandA || id == kContainerCommandB) {
            container_->OnCommand(ViewKind(), id);
            return;
        }
        if (id == kPasteCommand) {
            container_->PasteObjects(x, y, ViewKind());
            return;
        }
        // Both ends belong to the range, and the offset from the first number is the list
        // position. A position without a skin changes nothing and does not mark the container
        // modified.
        if (id >= kSkinChoiceFirst && id <= kSkinChoiceLast) {
            if (vl::gui::SkinManager* manager = vl::gui::SkinManager::instance())
                if (vl::gui::SkinInfo* skin = manager->SkinAt(id - kSkinChoiceFirst)) {
                    container_->SetSkin(skin->name());
                    container_->SetModified();
                }
            return;
        }
        if (id >= kInsertModuleFirst && id <= kInsertModuleLast) {
            container_->InsertModule(ViewKind(), id - kInsertModuleFirst, x, y);
            return;
        }
    }
    // Reached by unknown numbers, and by the container's commands too when there is no container.
    CPaintObject::OnCommand(id, x, y);
}

CMyView::AboutBoxHook* CMyView::aboutBox = nullptr;

void CMyView::ShowAbout() {
    if (about_text_.empty())
        return;
    // Counted even when no hook is set to show the box.
    ++about_requests_;
    if (aboutBox != nullptr)
        aboutBox->ShowAboutBox(*this, about_text_);
}

// Changes a panel point into what is visible in the window: a mapped point (300, 50) with the
// window scrolled by (120, 0) gives (180, 50). Without a window the point is returned as it is.
vl::ui::Point CMyView::ToHostWindow(int x, int y) {
    CWndOb* window = FindWindowOb();
    if (window == nullptr)
        return {x, y};
    const Point p = MapPoint(window, {x, y});
    const Point scroll = window->ScrollOffset();
    return {p.x - scroll.x, p.y - scroll.y};
}

void CMyView::InvertBand(Point from, Point to) {
    CWndOb* window = FindWindowOb();
    if (window == nullptr || window->window() == nullptr)
        return;
    vl::ui::DeviceContext dc = window->window()->display().window_dc(*window->window());
    // The corners are put in order because a drag may run up or to the left. This draws straight
    // to the window's area, outside the paint cycle.
    dc.draw_drag_rect({std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x),
                       std::max(from.y, to.y)},
                      1);
}

void CMyView::InvertLine(Point from, Point to) {
    CWndOb* window = FindWindowOb();
    if (window == nullptr || window->window() == nullptr)
        return;
    vl::ui::DeviceContext dc = window->window()->display().window_dc(*window->window());
    // Inverting the same line twice restores the pixels, which is how a wire in progress is
    // removed. The previous mode is put back afterwards.
    const vl::ui::LineMode previous = dc.set_line_mode(vl::ui::LineMode::invert);
    dc.move_to(from.x, from.y);
    dc.line_to(to.x, to.y);
    dc.set_line_mode(previous);
}

void CMyView::StartWireDrag(CPlugWnd* label) {
    if (label == nullptr || label->Plug() == nullptr)
        return;
    // With the capture, moves and the release reach this view even when the pointer is over
    // another child.
    SetCapture();
    const Point start = label->ConnectionPoint();
    CWndOb* window = FindWindowOb();
    Point p = label->MapPoint(window != nullptr ? static_cast<CVisualOb*>(window) : this, start);
    if (window != nullptr) {
        const Point scroll = window->ScrollOffset();
        p = {p.x - scroll.x, p.y - scroll.y};
    }
    // Both ends start at the label's connection point; only drag_end_ then follows the pointer.
    lastPoint = drag_end_ = p;
    wire_mode_ = true;
    source_plug_ = label->Plug();
}

// The drag state is cleared before anything can return early, so a release over empty space or a
// refused connection still ends the wire. The end point is in panel coordinates, as ChildAt needs,
// while the line being erased uses window coordinates.
void CMyView::FinishWire(Point end) {
    wire_mode_ = false;
    CPlug2* source = source_plug_;
    source_plug_ = nullptr;
    InvertLine(lastPoint, drag_end_);
    auto* target = dynamic_cast<CPlugWnd*>(ChildAt(end));
    if (source == nullptr || target == nullptr || target->Plug() == nullptr)
        return;
    CLine2* wire = source->Connect(target->Plug());
    if (wire == nullptr)
        return;
    // The other objects are deselected first, leaving the new wire as the selection.
    if (container_ != nullptr)
        container_->SetChildrenSelected(false, wire);
    wire->SetSelected(true, false);
}

void CMyView::SelectInRect(const Rect& rect) {
    for (CVisualOb* child : ChildList(children_)) {
        const Rect r = child->GetRect();
        // Both the top-left and the bottom-right corner must lie in the band. A child that is only
        // partly covered is deselected, as are those outside.
        const bool inside = rect.contains({r.left, r.top}) && rect.contains({r.right, r.bottom});
        child->SetSelected(inside);
    }
}

void CMyView::HandleLButtonDown(int flags, int x, int y) {
    resizing = false;
    SelectOnClick();
    if (IsEditable()) {
        SetFocus();
        wire_mode_ = false;
        SetCapture();
        // Shift or Control keeps the present selection when a band is begun.
        if ((flags & (MK_SHIFT | MK_CONTROL)) == 0 && container_ != nullptr)
            container_->SetChildrenSelected(false, nullptr);
        lastPoint = drag_end_ = ToHostWindow(x, y);
        // Draws the first, zero-size band, so that the first move has one to erase.
        InvertBand(lastPoint, drag_end_);
        return;
    }
    CWndOb* window = FindWindowOb();
    const int64_t now =
        window != nullptr && window->window() != nullptr ? window->window()->display().now_ms() : 0;
    // Where nothing can be edited, two presses closer together than kDoublePressMs ask for the
    // about box. The time is stored in either case, so a quick third press asks again.
    if (now - last_press_ms_ < kDoublePressMs)
        ShowAbout();
    last_press_ms_ = now;
}

void CMyView::HandleMouseMove(int flags, int x, int y) {
    (void)flags;
    if (captureOwner != this)
        return;
    const Point point = ToHostWindow(x, y);
    // The old shape is erased before the window may scroll; afterwards its pixels would be
    // elsewhere and a second inversion would leave traces.
    if (wire_mode_)
        InvertLine(lastPoint, drag_end_);
    else
        InvertBand(lastPoint, drag_end_);
    if (CWndOb* window = FindWindowOb()) {
        const Point moved = window->AutoScroll(point);
        // The fixed end belongs to the content, so it moves with it when the window scrolls; the
        // other end stays under the pointer.
        lastPoint = {lastPoint.x + moved.x, lastPoint.y + moved.y};
    }
    if (wire_mode_)
        InvertLine(lastPoint, point);
    else
        InvertBand(lastPoint, point);
    drag_end_ = point;
}

void CMyView::HandleLButtonUp(int flags, int x, int y) {
    (void)flags;
    // Read before ReleaseMouse gives the capture up. A release that ends no drag of this view goes
    // no further.
    const bool was_capturing = captureOwner == this;
    ReleaseMouse();
    if (!was_capturing)
        return;
    if (wire_mode_) {
        FinishWire({x, y});
        return;
    }
    InvertBand(lastPoint, drag_end_);
    const Point end = ToHostWindow(x, y);
    CWndOb* window = FindWindowOb();
    const Point scroll = window != nullptr ? window->ScrollOffset() : Point{};
    const Point start{lastPoint.x + scroll.x, lastPoint.y + scroll.y};
    const Rect band{std::min(start.x, end.x), std::min(start.y, end.y), std::max(start.x, end.x),
                    std::max(start.y, end.y)};
    // A band 4 pixels or less in either direction counts as a click, and the selection stays as
    // the press left it.
    if (band.width() > 4 && band.height() > 4)
        SelectInRect(band);
}
