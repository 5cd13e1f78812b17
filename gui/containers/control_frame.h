// control_frame: the panel visual of a free control (or a control group): a windowless frame
// around one child visual (the control's widget, or the group's visual) that keeps the control's
// panel rectangle. On an editable panel a selected frame draws a selection band with eight
// resize handles, moves the selection when dragged, resizes its control by the handles (never
// below the widget's preferred size) and nudges the selection by one pixel with the arrow keys.
// On a locked panel it draws nothing of its own and is hit only where its widget is.
#pragma once

#include <functional>

#include "gui/containers/followed_object.h"
#include "gui/visual/paint_object.h"

class control_ob;

class control_frame : public CPaintObject {
public:
    // The band along the inside of a selected frame, and the handles' side.
    static constexpr int kMarginPixels = 8;
    static constexpr int kHandlePixels = 8;
    static constexpr int kNoHandle = -1;
    // The widget of a free control's "Object Type"; none when the type makes no widget. The
    // panel's widget library installs it.
    using WidgetFactory = std::function<CVisualOb*(control_ob&)>;

    explicit control_frame(control_ob* control);
    ~control_frame() override;

    static void SetWidgetFactory(WidgetFactory factory) { widget_factory() = std::move(factory); }
    CVisualOb* Child() const { return children_.empty() ? nullptr : children_.front(); }
    int ActiveHandle() const { return active_handle_; }
    // The handle's square for column and row 0 to 2 (1, 1 is none).
    Rect HandleRect(int column, int row);

    void OnNotify(Notifier* sender, int32_t code, intptr_t argument) override;
    ChildList* Children() override { return &children_; }
    // One child: a new one takes the place of the old.
    void AddChild(CVisualOb* child, bool at_front) override;
    CDocOb* DocumentObject() override;
    void Open() override;
    void Close() override;
    void SetRect(const Rect& rect) override;
    // The control's rectangle, not a stored copy.
    Rect GetRect() override;
    bool HitTest(Point point) override;
    Size GetPreferredSize() override;
    void ResizeToPreferred() override;
    void HandleKeyDown(int key, int repeat, int flags) override;
    void Paint(DC& dc) override;
    void HandleLButtonDown(int flags, int x, int y) override;
    void HandleLButtonUp(int flags, int x, int y) override;
    void HandleMouseMove(int flags, int x, int y) override;

private:
    static WidgetFactory& widget_factory();
    bool ChildResizable() const;
    bool ShowsBand();

    control_ob* control_;
    vl::gui::FollowedObject followed_;
    ChildList children_;
    int active_handle_ = kNoHandle;
    bool storing_rect_ = false;
};
