// hasOwnerDrawn: what a display that draws itself gives its window (CMyOwnerDrawn): painting,
// the mouse between its own press and release, keys, its context-menu items and its size. The
// window owns no drawing logic of its own. Each display here is the GUI side of one document
// object, whose notifier the window listens to (28 repaints). GUI thread only.
#pragma once

#include <memory>

#include "platform/ui/device_context.h"
#include "platform/ui/geometry.h"

class CDocOb;
class CMenu;
class CMyOwnerDrawn;
class CVisualOb;

class hasOwnerDrawn {
public:
    // The document object shown; its notifier must outlive the window or tell it 8 first.
    explicit hasOwnerDrawn(CDocOb& owner) : owner_(&owner) {}
    virtual ~hasOwnerDrawn() = default;
    hasOwnerDrawn(const hasOwnerDrawn&) = delete;
    hasOwnerDrawn& operator=(const hasOwnerDrawn&) = delete;

    // x and y in the window's client coordinates; flags as the platform's messages carry them.
    virtual void OnLButtonDown(CMyOwnerDrawn&, int /*flags*/, int /*x*/, int /*y*/) {}
    virtual void OnLButtonUp(CMyOwnerDrawn&, int /*flags*/, int /*x*/, int /*y*/) {}
    // Only while the window holds the mouse capture.
    virtual void OnMouseMove(CMyOwnerDrawn&, int /*flags*/, int /*x*/, int /*y*/) {}
    virtual void OnKeyDown(CMyOwnerDrawn&, int /*key*/, int /*repeat*/, int /*flags*/) {}
    virtual void OnKeyUp(CMyOwnerDrawn&, int /*key*/, int /*repeat*/, int /*flags*/) {}
    virtual void Paint(CMyOwnerDrawn&, vl::ui::DeviceContext&) {}
    virtual void AddContextMenuItems(CMyOwnerDrawn&, CMenu&, int /*x*/, int /*y*/) {}
    virtual vl::ui::Size GetSize() { return {100, 100}; }
    // A command of a menu the display opened itself (its pop-up choices); false sends it on to
    // the document object the window belongs to.
    virtual bool OnCommand(CMyOwnerDrawn&, int /*id*/) { return false; }
    // A repeat timer the display set on its window (held zoom buttons, auto-scroll).
    virtual void OnTimer(CMyOwnerDrawn&, int /*id*/) {}

    // None once the document object said it is going.
    CDocOb* Owner() const { return owner_; }
    void ForgetOwner() { owner_ = nullptr; }

    // Makes the display's window, adopts it under the paint object as an owned child at the
    // back of its list and lets it listen to the document object. The window owns the display.
    static CMyOwnerDrawn* CreateDisplayWindow(std::unique_ptr<hasOwnerDrawn> display,
                                              CVisualOb* paint_object);

protected:
    // Selects the visual the display window sits in (the module's), as a press on a display
    // does.
    static void SelectModule(CMyOwnerDrawn& window);

private:
    CDocOb* owner_;
};
