/*
 * Turns clicks, a held mouse button, the wheel and the up and down keys into calls of Step, which
 * moves the position within the range and hands it to the buddy edit. The control does not write
 * to its parameter itself: without a buddy a step changes just the position shown here. Values
 * coming from the parameter arrive through OnValueChanged and are not passed to the buddy.
 */
#include "gui/widgets/my_spin_button_ctrl.h"

#include <algorithm>

#include "document/generic_parameter.h"
#include "gui/widgets/my_edit.h"
#include "gui/widgets/virtual_keys.h"
#include "gui/widgets/widget_look.h"
#include "platform/text_number.h"

namespace look = vl::gui::widget_look;
namespace keys = vl::gui::keys;

namespace {

// Keeps the low 16 bits and reads them as signed: 40000 becomes -25536.
int16_t low_16_bits(long long value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFFu));
}

}  // namespace

CMySpinButtonCtrl::CMySpinButtonCtrl() = default;

CMySpinButtonCtrl::~CMySpinButtonCtrl() {
    // Detaches first so that the edit is not left with a pointer to a destroyed partner. Close
    // runs here, where virtual calls still reach this class's overrides.
    SetBuddy(nullptr);
    Close();
}

void CMySpinButtonCtrl::SetBuddy(CMyEdit* buddy) {
    if (buddy_ != nullptr)
        buddy_->SetSpinPartner(nullptr);
    buddy_ = buddy;
    if (buddy_ != nullptr)
        buddy_->SetSpinPartner(this);
}

void CMySpinButtonCtrl::Open() {
    WidgetWindow::Open();
    OnStateChanged();
    if (generic_parameter* bound = parameter()) {
        low_ = low_16_bits(bound->minimum());
        high_ = low_16_bits(bound->maximum());
        OnValueChanged();
    } else {
        low_ = 1;
        high_ = 128;
        position_ = 1;
    }
}

void CMySpinButtonCtrl::OnValueChanged() {
    if (generic_parameter* bound = parameter())
        SetPosition(int(vl::parse_int(bound->get_text())));
}

void CMySpinButtonCtrl::OnStateChanged() {
    if (generic_parameter* bound = parameter())
        Enable(bound->is_editable());
}

vl::ui::Size CMySpinButtonCtrl::GetPreferredSize() {
    const Size average = Font().average_char;
    return {std::max(average.width, 18), std::max(average.height, 20)};
}

// Does not clamp to the range; the next Step does. From 200 in a range of 1 to 128, a step either
// way lands on 128.
void CMySpinButtonCtrl::SetPosition(int position) {
    position_ = low_16_bits(position);
    Repaint();
}

void CMySpinButtonCtrl::Step(int direction) {
    if (!IsEnabled())
        return;
    // The arrows go toward the range's high end and low end, whichever way it runs.
    const int lo = std::min(low_, high_);
    const int hi = std::max(low_, high_);
    // With low 10 and high 0 the up arrow counts down, so from 5 it goes to 4.
    const int toward = high_ >= low_ ? direction : -direction;
    const int next = std::clamp(position_ + toward, lo, hi);
    // At the end of the range nothing changes, so the buddy is not committed again.
    if (next == position_)
        return;
    position_ = int16_t(next);
    Repaint();
    if (buddy_ == nullptr)
        return;
    // Plain digits: a grouped "1,000" would read back as 1.
    buddy_->SetWindowText(vl::format_int(position_));
    // Must follow SetWindowText, since the commit writes whatever text the edit holds.
    buddy_->CommitNow();
}

void CMySpinButtonCtrl::OnWidgetMouse(vl::gui::MouseMessage message, int, Point point, int delta) {
    switch (message) {
        case vl::gui::MouseMessage::press:
            SelectOnClick();
            // The halves split at the same height as in PaintWidget: at height 21, y 0 to 9 is the
            // upper one.
            pushed_ = point.y < GetBounds().height() / 2 ? 1 : -1;
            CaptureWidget();
            Step(pushed_);
            SetTimer(kRepeatTimer, kRepeatDelayMs);
            Repaint();
            break;
        case vl::gui::MouseMessage::release:
            StopRepeating();
            break;
        case vl::gui::MouseMessage::wheel:
            Step(delta > 0 ? 1 : -1);
            break;
        default:
            break;
    }
}

void CMySpinButtonCtrl::OnTimer(int id) {
    if (id != kRepeatTimer)
        return;
    // A held arrow stops stepping once the control is disabled, even before the button is
    // released.
    if (pushed_ == 0 || !IsEnabled()) {
        KillTimer(kRepeatTimer);
        return;
    }
    // After the first delay the steps come at the repeat rate.
    SetTimer(kRepeatTimer, kRepeatPeriodMs);
    // Stepping comes after the timer is set, so if the step leads to StopRepeating, the timer
    // stays killed.
    Step(pushed_);
}

void CMySpinButtonCtrl::StopRepeating() {
    KillTimer(kRepeatTimer);
    ReleaseWidgetCapture();
    if (pushed_ != 0) {
        pushed_ = 0;
        Repaint();
    }
}

void CMySpinButtonCtrl::OnWidgetKey(vl::gui::KeyMessage message, int key, int, int) {
    if (message == vl::gui::KeyMessage::down && (key == keys::kUp || key == keys::kDown))
        Step(key == keys::kUp ? 1 : -1);
    else if (message == vl::gui::KeyMessage::character)
        MoveFocus(key);
}

void CMySpinButtonCtrl::PaintWidget(DC& dc, const Rect& client) {
    const int middle = client.top + client.height() / 2;
    const Rect upper{client.left, client.top, client.right, middle};
    const Rect lower{client.left, middle, client.right, client.bottom};
    look::draw_arrow_button(dc, upper, look::Arrow::up, pushed_ == 1);
    look::draw_arrow_button(dc, lower, look::Arrow::down, pushed_ == -1);
    if (!IsEnabled()) {
        // The grey arrows go over the black ones that draw_arrow_button has just painted.
        look::draw_arrow(dc, upper, look::Arrow::up, look::grey_text());
        look::draw_arrow(dc, lower, look::Arrow::down, look::grey_text());
    }
}
