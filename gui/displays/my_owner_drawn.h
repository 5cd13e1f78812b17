// CMyOwnerDrawn: the small child window of a display that draws itself. It hands painting,
// mouse, keys and context-menu requests to its display (hasOwnerDrawn) and asks it for its size;
// it repaints when the document object notifies 28. It sees the mouse only between its own
// press and release, and keys while it has the focus that a click gives it. GUI thread only.
#pragma once

#include <memory>

#include "gui/displays/has_owner_drawn.h"
#include "gui/visual/wnd_ob.h"

class CMyOwnerDrawn : public CWndOb {
public:
    // Control id of the window.
    static constexpr int kControlId = 11;

    // The window listens to the display's document object from here until it goes.
    explicit CMyOwnerDrawn(std::unique_ptr<hasOwnerDrawn> display);
    ~CMyOwnerDrawn() override;

    hasOwnerDrawn& Display() { return *display_; }

    // 28 repaints the whole window; 8 drops the document object.
    void OnNotify(Notifier* sender, int32_t code, intptr_t argument) override;
    void OnKeyDown(int key, int repeat, int flags) override;
    void OnKeyUp(int key, int repeat, int flags) override;
    // The display's items first, then the ordinary ones (the parent's).
    void AddContextMenuItems(CMenu* menu, int x, int y) override;
    void OnCommand(int id, int x, int y) override;
    void Open() override;
    Size GetPreferredSize() override { return display_->GetSize(); }
    void OnTimer(int id) override { display_->OnTimer(*this, id); }

    // A pop-up menu of the display at a point of its client area, shown over the editor's top
    // window; its command comes back to the display (OnCommand).
    void OpenPopupMenu(CMenu menu, Point point);
    // Client size of the window (the stored rectangle's until the window exists).
    int ClientWidth() { return GetBounds().width(); }
    int ClientHeight() { return GetBounds().height(); }

    void OnWindowPaint(DC& dc) override;
    void OnWindowMouse(vl::gui::MouseMessage message, int flags, Point point, int delta) override;

private:
    CWndOb* TopWindowOb();
    void ShowMenuOnTopWindow(CMenu menu, Point point);

    std::unique_ptr<hasOwnerDrawn> display_;
};
