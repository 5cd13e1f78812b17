// CMyBmpCtrl: the panel's knob, slider, switch, LED and bar graph. It shows a value (0 to 100)
// with a skin picture: the picture's type decides how the value is drawn (a frame of a strip, a
// slider handle, the lit part of a bar graph), its response code how the mouse changes it
// (vertical or horizontal drag, click, rotary drag, step: the gestures it shares with the free
// controls' bitmap widgets). A mapper stands between the control and what it controls: it takes
// the values the user sets and gives the control the value back when it changes. A control
// whose skin lacks its picture stays closed and draws nothing. GUI thread only.
#pragma once

#include <memory>
#include <string>

#include "document/control_mapper.h"
#include "gui/controls/bitmap_gesture_control.h"

namespace vl::gui {
class CAnimBitmap;
}

class CMyBmpCtrl : public BitmapGestureControl, public bitmap_control_target {
public:
    static constexpr vl::ui::Size kSizeWithoutPicture{20, 20};

    // The mapper (which may be none) is owned and points back to the control.
    CMyBmpCtrl(std::string image_name, std::unique_ptr<control_mapper_bmc> mapper);
    ~CMyBmpCtrl() override;

    // A latching click button toggles on each click instead of springing back.
    void SetLatching(bool on) { latching_ = on; }
    bool Latching() const { return latching_; }
    // A cyclic knob mapping (the rotary switch); scale 0 maps the frames linearly.
    void SetCyclicMapping(float offset, float scale) {
        offset_ = offset;
        scale_ = scale;
    }

    // The mapper's way in: the parameter changed. The position follows while open; the mapper
    // is not called back.
    void SetValue(float normalised) override;
    // The user's way in (0 to 100): handed to the mapper as 0 to 1; repaints go straight through
    // the parent's off-screen repaint meanwhile.
    void SetValue100(float value);
    // What the value looks like in pixels: the source row of a knob frame, the lit height of a
    // bar graph, the handle's left or top edge of a slider.
    int ComputePosition() const;
    void UpdatePosition();

    float Value() const { return value_; }
    int Position() const { return position_; }
    const std::string& ImageName() const { return image_name_; }
    const std::shared_ptr<vl::gui::CAnimBitmap>& Picture() const { return picture_; }
    control_mapper_bmc* Mapper() const { return mapper_.get(); }

    std::string GetTooltipText() override;
    void OnCommand(int id, int x, int y) override;
    // Stays closed without a picture.
    void Open() override;
    Size GetPreferredSize() override;
    void Paint(DC& dc) override;

protected:
    const vl::gui::AnimGeometry* GestureGeometry() const override;
    float GestureValue() const override { return value_; }
    void SetGestureValue(float value) override { SetValue100(value); }
    int GesturePosition() const override { return position_; }
    bool GestureLatching() const override { return latching_; }

private:
    bool FetchPicture();
    int LastFrame() const;

    std::shared_ptr<vl::gui::CAnimBitmap> picture_;
    int position_ = 0;
    bool latching_ = false;
    std::string image_name_;
    float value_ = 0.0f;
    std::unique_ptr<control_mapper_bmc> mapper_;
    float offset_ = 0.0f;
    float scale_ = 0.0f;
};
