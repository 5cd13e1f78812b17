// CMySliderCtrl: a vertical track bar over 0 to 100 with a tick every 10, bound to a parameter's
// normalised value: the top is 1.0. Every movement of the thumb, by mouse or keys, writes the
// new value at once.
#pragma once

#include "gui/widgets/widget_window.h"

class CMySliderCtrl : public WidgetWindow {
public:
    static constexpr int kRangeMax = 100;
    static constexpr int kTickFrequency = 10;
    // A click beside the thumb moves it by this much (a fifth of the range).
    static constexpr int kPageSize = 20;

    CMySliderCtrl();

    void Open() override;
    void OnValueChanged() override;
    Size GetPreferredSize() override { return {30, 56}; }
    // Writes n percent as the normalised value.
    void SetPercent(int percent);
    int Position() const { return position_; }
    // The thumb's rectangle and the y of a tick's position, in client coordinates.
    Rect ThumbRect();
    int PositionY(int position);

    void PaintWidget(DC& dc, const Rect& client) override;
    void OnWidgetMouse(vl::gui::MouseMessage message, int flags, Point point, int delta) override;
    void OnWidgetKey(vl::gui::KeyMessage message, int key, int repeat, int flags) override;

private:
    // The thumb moved by the user: shown, and written to the parameter.
    void MoveThumb(int position);
    int PositionAt(int y);

    int position_ = 0;
    bool dragging_ = false;
    int grab_offset_ = 0;
};
