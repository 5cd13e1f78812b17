/*
 * Keeps an integer thumb position counted from the top and converts it two ways: to and from the
 * parameter's normalised value, which runs the opposite way, and to and from a y coordinate. Thumb
 * movements by mouse and keys go through MoveThumb, which clamps, stores, repaints and writes to
 * the parameter. Changes coming from the parameter enter through OnValueChanged, which moves the
 * thumb without writing back.
 */
#include "gui/widgets/my_slider_ctrl.h"

#include <algorithm>

#include "document/generic_parameter.h"
#include "gui/widgets/virtual_keys.h"
#include "gui/widgets/widget_look.h"

namespace look = vl::gui::widget_look;
namespace keys = vl::gui::keys;

namespace {

// Space above position 0 and below the last one; the thumb's size.
constexpr int kTravelPad = 8;
constexpr int kThumbHeight = 10;
constexpr int kThumbLeft = 3;
constexpr int kThumbWidth = 18;
constexpr int kTickLength = 3;

}  // namespace

CMySliderCtrl::CMySliderCtrl() {
    SetFlags(VF_CENTRE, true);
}

void CMySliderCtrl::Open() {
    // The base opens first because OnValueChanged returns early while there is no window, which
    // would leave the thumb at its old position.
    WidgetWindow::Open();
    OnValueChanged();
}

void CMySliderCtrl::OnValueChanged() {
    generic_parameter* bound = parameter();
    if (bound == nullptr || !HasWindow())
        return;
    // The scale is flipped, and adding 0.5 before the cut to int rounds to the nearest position: a
    // normalised 0.25 gives 100 - 25 + 0.5 = 75.5, so 75.
    const int position = int(kRangeMax - bound->get_normalised() * 100.0f + 0.5f);
    position_ = std::clamp(position, 0, kRangeMax);
    Repaint();
}

// Leaves position_ alone; the thumb follows when OnValueChanged runs.
void CMySliderCtrl::SetPercent(int percent) {
    if (generic_parameter* bound = parameter())
        bound->set_normalised(float(percent) * 0.01f);
}

int CMySliderCtrl::PositionY(int position) {
    const int travel = std::max(1, GetBounds().height() - 2 * kTravelPad);
    return kTravelPad + position * travel / kRangeMax;
}

// The inverse of PositionY, rounded to the nearest position by adding half the travel. At height
// 56 the travel is 40, so y 28 gives (20 * 100 + 20) / 40 = 50, and PositionY(50) is 28 again.
int CMySliderCtrl::PositionAt(int y) {
    const int travel = std::max(1, GetBounds().height() - 2 * kTravelPad);
    const int position = ((y - kTravelPad) * kRangeMax + travel / 2) / travel;
    return std::clamp(y < kTravelPad ? 0 : position, 0, kRangeMax);
}

vl::ui::Rect CMySliderCtrl::ThumbRect() {
    const int y = PositionY(position_);
    return {kThumbLeft, y - kThumbHeight / 2, kThumbLeft + kThumbWidth, y + kThumbHeight / 2};
}

void CMySliderCtrl::MoveThumb(int position) {
    position = std::clamp(position, 0, kRangeMax);
    // An unchanged position writes nothing, so pushing against an end does not replace a finer
    // parameter value with a whole percent.
    if (position == position_)
        return;
    position_ = position;
    Repaint();
    if (generic_parameter* bound = parameter())
        bound->set_normalised(float(kRangeMax - position_) * 0.01f);
}

void CMySliderCtrl::OnWidgetMouse(vl::gui::MouseMessage message, int, Point point, int delta) {
    switch (message) {
        case vl::gui::MouseMessage::press: {
            if (!HasWindowFocus()) {
                WidgetWindow::SetFocus();
                SelectOnClick();
            }
            const Rect thumb = ThumbRect();
            if (thumb.contains(point)) {
                dragging_ = true;
                // Remembers how far from the thumb's centre it was gripped, so the thumb does not
                // jump on the first move. With the centre at 28 and a press at 30, a move to y 34
                // places the thumb for y 32.
                grab_offset_ = point.y - PositionY(position_);
                CaptureWidget();
            } else {
                MoveThumb(position_ + (point.y < thumb.top ? -kPageSize : kPageSize));
            }
            break;
        }
        case vl::gui::MouseMessage::move:
            if (dragging_)
                MoveThumb(PositionAt(point.y - grab_offset_));
            break;
        case vl::gui::MouseMessage::release:
            dragging_ = false;
            ReleaseWidgetCapture();
            break;
        case vl::gui::MouseMessage::wheel:
            MoveThumb(position_ + (delta > 0 ? -1 : 1));
            break;
        default:
            break;
    }
}

void CMySliderCtrl::OnWidgetKey(vl::gui::KeyMessage message, int key, int, int) {
    if (message == vl::gui::KeyMessage::character) {
        MoveFocus(key);
        return;
    }
    if (message != vl::gui::KeyMessage::down)
        return;
    switch (key) {
        case keys::kUp:
        case keys::kLeft:
            MoveThumb(position_ - 1);
            break;
        case keys::kDown:
        case keys::kRight:
            MoveThumb(position_ + 1);
            break;
        case keys::kPageUp:
            MoveThumb(position_ - kPageSize);
            break;
        case keys::kPageDown:
            MoveThumb(position_ + kPageSize);
            break;
        case keys::kHome:
            MoveThumb(0);
            break;
        case keys::kEnd:
            MoveThumb(kRangeMax);
            break;
        default:
            break;
    }
}

void CMySliderCtrl::PaintWidget(DC& dc, const Rect& client) {
    dc.fill_solid_rect(client, look::face());
    // The sunken channel the thumb runs in.
    const int channel_x = kThumbLeft + kThumbWidth / 2 - 2;
    const Rect channel{channel_x, PositionY(0) - 2, channel_x + 4, PositionY(kRangeMax) + 2};
    look::draw_button_edge(dc, channel, true);
    for (int position = 0; position <= kRangeMax; position += kTickFrequency) {
        const int y = PositionY(position);
        dc.fill_solid_rect(
            {kThumbLeft + kThumbWidth + 2, y, kThumbLeft + kThumbWidth + 2 + kTickLength, y + 1},
            0);
    }
    // Drawn after the channel so that the thumb covers it.
    const Rect thumb = ThumbRect();
    dc.fill_solid_rect(thumb, look::face());
    look::draw_button_edge(dc, thumb, false);
    if (HasWindowFocus())
        dc.draw_focus_rect(client);
}
