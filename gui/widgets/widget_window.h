// The base of the window widgets: a window-backed visual bound to one parameter, whose window is
// a child of the nearest window-backed ancestor's window at the visual's rectangle. It takes the
// window's paint, mouse, key and focus messages itself instead of routing them into the tree,
// and passes the parameter's value, choice-list and editability changes on. GUI thread only.
#pragma once

#include "document/control_mapper.h"
#include "gui/visual/wnd_ob.h"
#include "gui/widgets/widget_font.h"

class WidgetWindow : public CWndOb, public ParamWatcher {
public:
    WidgetWindow() = default;
    // Closes the window first, so that no message reaches a half-destroyed widget.
    ~WidgetWindow() override;

    void Open() override;
    // The parameter's notifications (value, choice list, editability, dying); the rest are the
    // tree's.
    void OnNotify(Notifier* sender, int32_t code, intptr_t argument) override;
    void OnValueChanged() override {}
    // Choice list changed (37).
    virtual void OnListChanged() {}
    // Editability changed (38).
    virtual void OnStateChanged() {}

    // Messages of the widget's own window, in its client coordinates.
    virtual void PaintWidget(DC& dc, const Rect& client) = 0;
    virtual void OnWidgetMouse(vl::gui::MouseMessage, int /*flags*/, Point, int /*delta*/) {}
    virtual void OnWidgetKey(vl::gui::KeyMessage, int /*key*/, int /*repeat*/, int /*flags*/) {}
    virtual void OnWidgetFocusLost() {}

    void OnWindowPaint(DC& dc) override;
    void OnWindowMouse(vl::gui::MouseMessage message, int flags, Point point, int delta) override;
    void OnWindowKey(vl::gui::KeyMessage message, int key, int repeat, int flags) override;
    void OnWindowFocusLost() override;
    void OnWindowCaptureLost() override {}

    bool HasWindowFocus() const { return window() != nullptr && window()->has_focus(); }
    bool IsEnabled() const { return enabled_; }
    void Enable(bool enabled);
    void Repaint();
    // The "control_edit" font of the tree's skin.
    vl::gui::WidgetFont Font() { return vl::gui::widget_font(*this); }

protected:
    // The window takes the pointer until ReleaseWidgetCapture.
    void CaptureWidget();
    void ReleaseWidgetCapture();

private:
    bool enabled_ = true;
};
