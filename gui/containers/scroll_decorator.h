// ScrollDecorator: a window-backed visual with scroll bars around exactly one child (a panel
// root or a properties page). It sizes its bars from the child's size by its scroll mode, paints
// the child shifted by the scroll position, measures mouse points by it, scrolls by bar, wheel
// and, while something is dragged near its edges, automatically, and routes mouse, keys and
// context menus into its child like the root view does. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "gui/containers/scroll_bar_state.h"
#include "gui/visual/wnd_ob.h"

class ScrollDecorator : public CWndOb {
public:
    // How the content size is taken (the sub-panel's scroll-bar settings use the same numbers).
    static constexpr int32_t kModeAuto = 0;
    static constexpr int32_t kModeNone = 1;
    static constexpr int32_t kModeEnable = 2;
    static constexpr int32_t kModeLimited = 3;
    // The application's largest panel, which mode 3 limits its preferred size to.
    static constexpr int kMaxPanelPixels = 1000;
    static constexpr int kAutoScrollTimer = 1;
    static constexpr int kAutoScrollPeriodMs = 50;
    static constexpr int kAutoScrollEdgePixels = 10;
    static constexpr int kAutoScrollStepPixels = 10;
    static constexpr int kLineStepPixels = 10;
    // Scroll codes of a bar.
    enum ScrollCode {
        SB_LINEUP = 0,
        SB_LINEDOWN = 1,
        SB_PAGEUP = 2,
        SB_PAGEDOWN = 3,
        SB_THUMBPOSITION = 4,
        SB_THUMBTRACK = 5,
    };
    enum Bar { kHorizontal = 0, kVertical = 1 };
    // The space bar's engine toggle: none in the plug-in, whose engine the host starts and stops.
    using EngineToggle = std::function<void()>;

    ScrollDecorator();
    ~ScrollDecorator() override;

    CVisualOb* Child() const { return children_.empty() ? nullptr : children_.front(); }
    void SetScrollMode(int32_t mode) { scroll_mode_ = mode; }
    int32_t ScrollMode() const { return scroll_mode_; }
    const Rect& ClientRect() const { return client_; }
    const vl::gui::ScrollBarState& ScrollBar(Bar bar) const {
        return bar == kVertical ? vbar_ : hbar_;
    }

    void SetScrollPosition(int x, int y);
    void UpdateScrollBars();
    void Scroll(int bar, int code, int position);

    static void SetEngineToggle(EngineToggle toggle) { engine_toggle() = std::move(toggle); }

    ChildList* Children() override { return &children_; }
    // One child at most: a new one takes the place of the old.
    void AddChild(CVisualOb* child, bool at_front) override;
    Point ScrollOffset() override { return scroll_position_; }
    Point AutoScroll(Point point) override;
    Size GetPreferredSize() override;
    void SetRect(const Rect& rect) override;
    void Open() override;
    void Close() override;
    void DrawBackground(DC& dc) override;
    void OnTimer(int id) override;

    void OnWindowPaint(DC& dc) override;
    void OnWindowMouse(vl::gui::MouseMessage message, int flags, Point point, int delta) override;
    void OnWindowKey(vl::gui::KeyMessage message, int key, int repeat, int flags) override;

private:
    Size ContentSize();
    bool Scrolled() const { return scroll_position_.x != 0 || scroll_position_.y != 0; }
    Rect BarStrip(Bar bar) const;
    // The bar's thumb to that position, the view with it; nothing when it is there already.
    void MoveBar(Bar bar, int position);
    bool PressOnBar(Point point);
    void StopAutoScroll();
    static EngineToggle& engine_toggle();

    ChildList children_;
    int32_t scroll_mode_ = kModeEnable;
    Rect client_;
    bool timer_running_ = false;
    bool timer_fired_ = false;
    Point last_mouse_;
    Point scroll_position_;
    vl::gui::ScrollBarState hbar_;
    vl::gui::ScrollBarState vbar_{true};
};
