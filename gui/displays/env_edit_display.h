// The envelope editor's display: a time grid that follows the zoom and the scroll, the chain of
// segment points (the current one white, the sustain one marked S) and two zoom buttons. The
// mouse drags points within their neighbours' times (scrolling the view while the point is held
// at an edge), pans the view when it misses every point, and zooms while a button is held; keys
// move between points and nudge the current one; the context menu deletes, inserts and marks
// segments. The zoom and scroll live here, with the window: a panel opened again starts at the
// whole first three seconds.
#pragma once

#include "gui/displays/has_owner_drawn.h"

class Ctl_Env_Edit;

class EnvEditDisplay : public hasOwnerDrawn {
public:
    enum class IdleAction { none, zoom_out, zoom_in, scroll_left, scroll_right };

    static constexpr float kInitialSpan = 3.0f;  // seconds across the display
    // The zoom stops here, so that the grid and the hit test keep finite, non-zero scales.
    static constexpr float kShortestSpan = 0.01f;
    static constexpr float kLongestSpan = 1000.0f;
    static constexpr float kZoomOutFactor = 1.1f;
    static constexpr float kZoomInFactor = 0.9090909f;
    // Pixels of the edge strips that scroll a dragged point, and of the zoom buttons.
    static constexpr int kScrollEdge = 10;
    static constexpr int kZoomButtonsHeight = 12;
    static constexpr int kZoomButtonsWidth = 24;
    // Time 0 is kept at most this far from the left edge.
    static constexpr int kLeftMargin = 10;
    static constexpr int kPointHalf = 3;
    // The repeat of a held zoom button or an edge scroll.
    static constexpr int kRepeatTimer = 1;
    static constexpr int kRepeatMs = 30;
    static constexpr vl::ui::ColourRef kGridColour = vl::ui::rgb(0, 100, 0);
    static constexpr vl::ui::ColourRef kSegmentColour = vl::ui::rgb(0, 255, 0);
    static constexpr vl::ui::ColourRef kCurrentColour = vl::ui::rgb(255, 255, 255);
    static constexpr int VK_LEFT = 37;
    static constexpr int VK_UP = 38;
    static constexpr int VK_RIGHT = 39;
    static constexpr int VK_DOWN = 40;
    static constexpr int kKeyRepeatFlag = 0x4000;

    explicit EnvEditDisplay(Ctl_Env_Edit& editor);

    void OnLButtonDown(CMyOwnerDrawn& window, int flags, int x, int y) override;
    void OnLButtonUp(CMyOwnerDrawn& window, int flags, int x, int y) override;
    void OnMouseMove(CMyOwnerDrawn& window, int flags, int x, int y) override;
    void OnKeyDown(CMyOwnerDrawn& window, int key, int repeat, int flags) override;
    void Paint(CMyOwnerDrawn& window, vl::ui::DeviceContext& dc) override;
    void AddContextMenuItems(CMyOwnerDrawn& window, CMenu& menu, int x, int y) override;
    bool OnCommand(CMyOwnerDrawn& window, int id) override;
    void OnTimer(CMyOwnerDrawn& window, int id) override;
    vl::ui::Size GetSize() override { return {100, 50}; }

    // One step of the held action; false when there is none.
    bool OnIdle(CMyOwnerDrawn& window);
    // The point whose 7 x 7 box holds (x, y), or -1.
    int HitSegment(int width, int height, int x, int y) const;
    float Span() const { return span_; }
    float Offset() const { return offset_; }
    IdleAction Action() const { return action_; }

private:
    void SetSpan(float span);
    void StartRepeat(CMyOwnerDrawn& window, IdleAction action);
    void StopRepeat(CMyOwnerDrawn& window);
    void DrawGrid(CMyOwnerDrawn& window, int w, int h, vl::ui::DeviceContext& dc);
    void DrawZoomButtons(vl::ui::DeviceContext& dc, int w);

    Ctl_Env_Edit& editor_;
    bool dragging_ = false;
    float span_ = kInitialSpan;
    float offset_ = 0.0f;
    IdleAction action_ = IdleAction::none;
    vl::ui::Point last_mouse_;
    float scroll_step_ = 0.0f;
};
