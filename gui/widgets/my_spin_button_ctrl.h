// CMySpinButtonCtrl: the up and down arrows beside a CMyEdit (its buddy). Each step writes the
// new position into the buddy's text as plain digits and commits the buddy at once, so the step
// reaches the edit's parameter. Its range is the parameter's minimum to maximum (1 to 128 when
// unbound); it is enabled exactly while the parameter is editable.
#pragma once

#include <cstdint>

#include "gui/widgets/widget_window.h"

class CMyEdit;

class CMySpinButtonCtrl : public WidgetWindow {
public:
    // A held arrow steps again after the first delay, then at the repeat rate, on the idle
    // step's timers.
    static constexpr int kRepeatDelayMs = 500;
    static constexpr int kRepeatPeriodMs = 100;

    CMySpinButtonCtrl();
    ~CMySpinButtonCtrl() override;

    // Not owned; the edit tells the spin button when it goes.
    void SetBuddy(CMyEdit* buddy);
    CMyEdit* Buddy() const { return buddy_; }

    void Open() override;
    void OnValueChanged() override;
    void OnStateChanged() override;
    // The average character width of "control_edit" but at least 18, by its height but at
    // least 20.
    Size GetPreferredSize() override;

    // Position and range as the control keeps them: 16-bit values.
    void SetPosition(int position);
    int Position() const { return position_; }
    int RangeLow() const { return low_; }
    int RangeHigh() const { return high_; }
    // One step up (+1) or down (-1), kept in the range; the buddy gets the new position.
    void Step(int direction);

    void PaintWidget(DC& dc, const Rect& client) override;
    void OnWidgetMouse(vl::gui::MouseMessage message, int flags, Point point, int delta) override;
    void OnWidgetKey(vl::gui::KeyMessage message, int key, int repeat, int flags) override;
    void OnTimer(int id) override;
    void OnWidgetFocusLost() override { StopRepeating(); }

private:
    static constexpr int kRepeatTimer = 1;
    void StopRepeating();

    CMyEdit* buddy_ = nullptr;
    int16_t low_ = 1;
    int16_t high_ = 128;
    int16_t position_ = 1;
    // The half held down: +1 upper, -1 lower, 0 none.
    int pushed_ = 0;
};
