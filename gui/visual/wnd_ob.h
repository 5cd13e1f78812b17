// CWndOb: a visual object backed by a window of its own inside the editor's surface. It places
// its window from its rectangle, measures its children from the window's corner less its scroll
// offset, paints them when the window paints, repaints one child at once in 100 x 100 tiles, and
// turns the window's mouse and key messages into the tree's input protocol.
#pragma once

#include <memory>
#include <optional>

#include "gui/tiled_repaint.h"
#include "gui/visual/popup_menu.h"
#include "gui/visual/virtual_window.h"
#include "gui/visual/visual_ob.h"

namespace vl::gui {
class HeadlessDisplay;
}

class CWndOb : public CVisualOb, public vl::gui::WindowClient {
public:
    // Shows the menus windows open (the editor's overlays); told when a window's menu is gone
    // by a choice, a dismissal or the window's end. Without one, menus are only kept (Menu()).
    class MenuPresenter {
    public:
        virtual ~MenuPresenter() = default;
        // The point is in the owner's client coordinates.
        virtual void ShowMenu(CWndOb& owner, const CMenu& menu, Point point) = 0;
        virtual void MenuClosed(CWndOb& owner) = 0;
    };
    static MenuPresenter* menuPresenter;

    CWndOb();
    // Destroys the window; derived classes close themselves first.
    ~CWndOb() override;

    CWndOb* Window() override { return this; }
    // How far the content moved for a drag near the edge (old scroll position less new).
    virtual Point AutoScroll(Point) { return {0, 0}; }
    virtual Point ScrollOffset() { return {0, 0}; }

    void SetRect(const Rect& rect) override;
    Rect GetBounds() override;
    Point ToWindowCoords(int x, int y) override;
    void MoveBy(Point offset) override;
    void Close() override;
    void InvalidateRect(const Rect& rect) override;
    void BringToFront() override;
    void SetFocus() override;
    void KillFocus() override;
    void DrawBackground(DC& dc) override;
    void RepaintChild(CVisualOb* child) override;
    void SetCapture() override;
    void Draw(DC&) override {}

    vl::gui::VirtualWindow* window() const { return window_.get(); }
    bool HasWindow() const { return window_ != nullptr; }
    // The window as a top-level window of the display at (0, 0) with the rectangle's size.
    void CreateTopWindow(vl::gui::HeadlessDisplay& display);
    // The window as a child of the nearest window-backed ancestor's window, at WindowRect().
    // False when there is no ancestor window.
    bool CreateChildWindow();
    void DestroyWindow();
    void ReleaseWindowCapture();
    void SetTimer(int id, int period_ms);
    void KillTimer(int id);
    virtual void OnTimer(int) {}

    // The popup menu shown over the window at a client point, until an item is chosen or it is
    // dismissed; a new one takes the place of the old.
    void OpenMenu(CMenu menu, Point point);
    const std::optional<CMenu>& Menu() const { return menu_; }
    void DismissMenu();
    // An item of the open menu: the menu closes and its command runs. False when no menu is
    // open or it has no such item.
    bool ChooseMenuItem(int id);
    // A menu command on contextObject, at lastPoint (the click that opened the menu); dropped
    // when no object is the target.
    virtual void OnCommandRange(int id);

    // The window's messages.
    void OnWindowPaint(DC& dc) override;
    void OnWindowMouse(vl::gui::MouseMessage message, int flags, Point point, int delta) override;
    void OnWindowKey(vl::gui::KeyMessage message, int key, int repeat, int flags) override;
    void OnWindowTimer(int id) override { OnTimer(id); }
    void OnWindowCaptureLost() override;

private:
    void ForgetMenu();
    // The rectangle in the client coordinates of the hosting window.
    Rect HostedRect();

    std::unique_ptr<vl::gui::VirtualWindow> window_;
    std::optional<CMenu> menu_;
    Point menu_point_;
    vl::gui::SharedRepaintTile tile_;
};
