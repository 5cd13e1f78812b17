// CVisualOb: the base of everything shown in the editor. The objects form one tree under the root
// view: each has a rectangle in its parent's coordinates, a flag word and a parent, and the tree is
// painted from the tail of each child list to its head, hit-tested and given input from the head.
// The class-wide state (focus, key listener, capture, context object) names objects of the one
// open tree; an object that goes away takes itself out of all of it. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/notifiable.h"
#include "gui/visual/visual_flags.h"
#include "platform/ui/device_context.h"
#include "platform/ui/geometry.h"

class CDocOb;
class CMenu;
class CWndOb;

namespace vl::gui {
class SkinInfo;
}

class CVisualOb : public Notifiable {
public:
    using Point = vl::ui::Point;
    using Rect = vl::ui::Rect;
    using Size = vl::ui::Size;
    using DC = vl::ui::DeviceContext;
    // A child list, head (topmost) first.
    using ChildList = std::vector<CVisualOb*>;

    CVisualOb();
    // Leaves the parent's list when VF_UNLINK_ON_DESTROY is set, and every class-wide slot
    // that names it.
    ~CVisualOb() override;
    CVisualOb(const CVisualOb&) = delete;
    CVisualOb& operator=(const CVisualOb&) = delete;

    // Codes 34 and 35 from the own document object's notifier.
    void OnNotify(Notifier* sender, int32_t code, intptr_t argument) override;

    virtual std::string GetTooltipText();
    // The parent's answer; false at the top.
    virtual bool IsEditable();
    virtual int GridSize() { return 1; }
    // The parent's; none at the top of a tree without a root view.
    virtual vl::gui::SkinInfo* GetSkin();
    // The storage of the children, none for an object that has none.
    virtual ChildList* Children() { return nullptr; }
    // To the key listener when one is set and it is not this object.
    virtual void OnKeyDown(int key, int repeat, int flags);
    virtual void OnKeyUp(int key, int repeat, int flags);
    virtual void OnChar(int, int, int) {}
    virtual void KillFocus();
    // Own coordinates to the coordinates the topmost window-backed object measures in.
    virtual Point ToWindowCoords(int x, int y);
    virtual void SetCapture();
    virtual int ViewKind();
    virtual void DragBy(Point offset);
    virtual void AcceptDrop(CVisualOb*) {}
    virtual void DropAt(Point point);
    virtual void SelectOnClick();
    virtual void OnChildPressed(CVisualOb* pressed);
    virtual void OnChildReleased(CVisualOb* released);
    virtual CDocOb* FinishSelection();
    virtual void OnLButtonDown(int flags, int x, int y) { DefaultLButtonDown(flags, x, y); }
    virtual void OnLButtonUp(int flags, int x, int y) { DefaultLButtonUp(flags, x, y); }
    virtual void OnMouseMove(int flags, int x, int y) { DefaultMouseMove(flags, x, y); }
    // A wheel turn over the object, in notches of 120; the parent's by default, dropped at the
    // top.
    virtual void OnMouseWheel(int flags, int delta, int x, int y);
    virtual void DrawBackground(DC&) {}
    virtual void RepaintChild(CVisualOb* child);
    virtual void Draw(DC& dc) = 0;
    virtual void BringToFront();
    virtual void SetFocus();
    virtual CDocOb* DocumentObject() { return nullptr; }
    virtual void SetSelected(bool state);
    virtual bool IsSelected();
    // The object's context-menu items; the object that supplies them becomes the command's
    // target (contextObject).
    virtual void AddContextMenuItems(CMenu* menu, int x, int y);
    virtual void OnCommand(int id, int x, int y);
    virtual void MoveBy(Point offset);
    virtual void Close();
    virtual void Open();
    virtual void SetRect(const Rect& rect) { rect_ = rect; }
    virtual Rect GetRect() { return rect_; }
    virtual Rect GetBounds() = 0;
    virtual int ZOrder() { return 100; }
    virtual bool HitTest(Point point);
    virtual void InvalidateRect(const Rect&) {}
    virtual Size GetPreferredSize() { return {10, 10}; }
    virtual void AddChild(CVisualOb* child, bool at_front);
    // The run-time cast to a window-backed object.
    virtual CWndOb* Window() { return nullptr; }
    // Takes the preferred size, keeping the top-left corner; nothing by default.
    virtual void ResizeToPreferred() {}

    // ---- Tree ----------------------------------------------------------------------------
    void AdoptChild(CVisualOb* child, bool at_front);
    virtual void RemoveChild(CVisualOb* child);
    // True when the word did not change.
    bool SetFlags(uint32_t mask, bool set);
    bool HasFlags(uint32_t mask) const { return (flags_ & mask) != 0; }
    uint32_t Flags() const { return flags_; }
    CVisualOb* Parent() const { return parent_; }
    void SetParent(CVisualOb* parent) { parent_ = parent; }
    int TabIndex() const { return tab_index_; }
    void SetTabIndex(int index) { tab_index_ = index; }
    void OpenChildren();
    void CloseChildren();
    void DeleteOwnedChildren();
    void ResortChild(CVisualOb* child);
    void MoveToFront();
    // The deepest descendant under the point; this object when no child is hit.
    CVisualOb* ChildAt(Point point);
    Point MapPoint(CVisualOb* target, Point point);
    // The nearest ancestor that is window-backed, not the object itself.
    CWndOb* FindWindowOb();
    // The own rectangle in the client coordinates of FindWindowOb()'s window.
    Rect WindowRect();
    void PaintChildren(DC& dc);
    void OffsetBy(Point offset);
    void ResizeBy(Point offset);
    void MoveChildrenBy(int dx, int dy);
    void ClampChild(CVisualOb* child);
    void KeepSelectedInside();
    void DragSelected(Point offset);

    // ---- Input protocol ------------------------------------------------------------------
    static CVisualOb* GetCaptureOwner() { return captureOwner; }
    void ReleaseMouse();
    void RouteLButtonDown(int flags, int x, int y);
    void RouteMouseMove(int flags, int x, int y);
    void RouteLButtonUp(int flags, int x, int y);
    void RouteMouseWheel(int flags, int delta, int x, int y);
    // A right click at a point of this (root) object: the object under it is pressed, and the
    // items it adds are opened as a menu of the nearest window (none when it adds nothing).
    void ShowContextMenu(Point point);
    void NotifyPressed();
    void NotifyReleased();
    void MoveFocus(int key);
    void FocusNext(bool forward);
    void DefaultLButtonDown(int flags, int x, int y);
    void DefaultMouseMove(int flags, int x, int y);
    void DefaultLButtonUp(int flags, int x, int y);

    // Class-wide state of the one open tree.
    static CVisualOb* focusObject;
    static CVisualOb* keyListener;
    static CVisualOb* captureOwner;
    static CVisualOb* contextObject;
    static Point lastPoint;
    static bool resizing;
    static bool dragged;
    static bool plainClickPending;

protected:
    // The document object of this object or, without one, of the nearest ancestor.
    CDocOb* NearestDocumentObject();
    // Clears every class-wide slot that names this object (and the system capture it held).
    void ForgetClassWideState();

    Rect rect_{0, 0, 2, 2};

private:
    // The selection change a click makes on a document object (Ctrl toggles, Shift adds, a
    // plain click on an unselected object selects only it).
    static void ApplyClickSelection(CDocOb& object);

    uint32_t flags_ = VF_UNLINK_ON_DESTROY;
    CVisualOb* parent_ = nullptr;
    int tab_index_ = -1;
};
