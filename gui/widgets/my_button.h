// CMyButton: a push button that makes what it is bound to a momentary switch: 1 while it is
// held (by the mouse or the space bar), 0 when it is let go, written to the bound parameter, to
// its control mapper and to the float feature a free panel control binds to its "Position".
#pragma once

#include <memory>
#include <string>

#include "document/generic_control.h"
#include "gui/widgets/widget_window.h"

class control_mapper_bmc;

class CMyButton : public WidgetWindow,
                  public control_float_normalised,
                  public has_control_properties {
public:
    // The mapper, when given, is owned.
    CMyButton(std::string caption, const Rect& rect, control_mapper_bmc* mapper);
    ~CMyButton() override;

    const std::string& Caption() const { return caption_; }
    bool IsPushed() const { return pushed_look_; }
    // Index 0 is "Position", the button's float control; there are no others.
    bool GetControl(int index, std::string& name, generic_control*& control) override;

    // Taking the focus (a press, Tab) tells the parent it was pressed, so that the panel
    // selects the button's module.
    void SetFocus() override;
    // The caption's extent plus 8 by 4; 20 x 15 without a caption.
    Size GetPreferredSize() override;
    void PaintWidget(DC& dc, const Rect& client) override;
    void OnWidgetMouse(vl::gui::MouseMessage message, int flags, Point point, int delta) override;
    void OnWidgetKey(vl::gui::KeyMessage message, int key, int repeat, int flags) override;
    void OnWidgetFocusLost() override;

private:
    void Write(float value);
    void Press();
    void Release();

    std::string caption_;
    std::unique_ptr<control_mapper_bmc> mapper_;
    bool mouse_held_ = false;
    bool space_held_ = false;
    bool pushed_look_ = false;
};
