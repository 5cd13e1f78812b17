/*
 * Joins a child window to one watched parameter. Window messages come in here and go on to the
 * widget's own handlers; the parameter's notifications are sorted into list and state changes.
 * While the widget is disabled, mouse and key input is dropped, but painting and loss of focus
 * still go through.
 */
#include "gui/widgets/widget_window.h"

#include "document/generic_parameter.h"

WidgetWindow::~WidgetWindow() {
    Close();
}

void WidgetWindow::Open() {
    CreateChildWindow();
    CVisualOb::Open();
}

void WidgetWindow::OnNotify(Notifier* sender, int32_t code, intptr_t argument) {
    generic_parameter* watched = parameter();
    // With no parameter bound, or a sender other than it, the notification belongs to the tree.
    if (watched == nullptr || sender != static_cast<Notifier*>(watched)) {
        CWndOb::OnNotify(sender, code, argument);
        return;
    }
    ParamWatcher::OnNotify(sender, code, argument);
    if (code == NC_CHOICES_CHANGED)
        OnListChanged();
    else if (code == NC_EDITABLE_CHANGED)
        OnStateChanged();
}

void WidgetWindow::OnWindowPaint(DC& dc) {
    PaintWidget(dc, GetBounds());
}

void WidgetWindow::OnWindowMouse(vl::gui::MouseMessage message, int flags, Point point, int delta) {
    if (!enabled_)
        return;
    OnWidgetMouse(message, flags, point, delta);
}

void WidgetWindow::OnWindowKey(vl::gui::KeyMessage message, int key, int repeat, int flags) {
    if (!enabled_)
        return;
    OnWidgetKey(message, key, repeat, flags);
}

void WidgetWindow::OnWindowFocusLost() {
    if (focusObject == this)
        CVisualOb::KillFocus();
    OnWidgetFocusLost();
    Repaint();
}

void WidgetWindow::Enable(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (!enabled_)
        ReleaseWidgetCapture();
    Repaint();
}

void WidgetWindow::Repaint() {
    if (window() != nullptr)
        window()->invalidate();
}

void WidgetWindow::CaptureWidget() {
    if (window() != nullptr)
        window()->set_capture();
}

void WidgetWindow::ReleaseWidgetCapture() {
    // Tested first, so that a capture held by another window is left alone.
    if (window() != nullptr && window()->has_capture())
        window()->release_capture();
}
