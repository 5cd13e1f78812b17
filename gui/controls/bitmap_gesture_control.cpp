/*
 * Turns mouse and key input into value changes, choosing the action by the picture's response code
 * and scaling it by the rules given at construction. A press either acts at once or records the
 * starting point; each move then adds the distance from lastPoint and stores the new point. The
 * derived control supplies geometry, value and position, and receives each change through
 * SetGestureValue. Drag and arrow steps are limited to the range before they are handed over.
 */
#include "gui/controls/bitmap_gesture_control.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Ctrl held: a rotary drag's vertical fall-back (and, where the rules say, its turn) at a tenth.
constexpr float kFineTurn = 0.1f;
// At the rim a quarter turn is pi / 2 * 20, about 31 points.
constexpr float kRotaryGain = 20.0f;
// Beyond this many pixels beside the vertical centre line a vertical move stops counting.
constexpr int kVerticalBand = 10;
// The weight falls by a tenth per pixel: 4 pixels beside the centre line leaves 0.6, 10 or more
// leaves 0.
constexpr float kVerticalFade = 0.1f;
constexpr int kPercent = 100;

}  // namespace

bool BitmapGestureControl::Takes() const {
    return HasFlags(VF_OPEN) && GestureGeometry() != nullptr;
}

// The fallback merely gives a defined result without a picture; callers check the geometry before
// acting on the code.
int BitmapGestureControl::ResponseCode() const {
    const vl::gui::AnimGeometry* g = GestureGeometry();
    return g != nullptr ? g->response_code : kVerticalDrag;
}

float BitmapGestureControl::Limited(float value) const {
    return std::clamp(value, 0.0f, rules_.full_scale);
}

// A latching button that is on goes to 0; otherwise the value goes to full scale, and for a
// momentary button the release brings it back.
void BitmapGestureControl::Press() {
    SetGestureValue(GestureLatching() && GestureValue() != 0.0f ? 0.0f : rules_.full_scale);
}

void BitmapGestureControl::Step() {
    const vl::gui::AnimGeometry* g = GestureGeometry();
    const int last = g != nullptr ? std::max(0, g->last_frame) : 0;
    // A single frame has nowhere to step to.
    if (last <= 0)
        return;
    const int before = static_cast<int>(GestureValue() * rules_.percent_per_unit);
    const int position_before = GesturePosition();
    // A value the control's binding refuses leaves value and position as they were: the same
    // step would come again, so it is tried once per frame at most.
    const int attempts = rules_.retry_step ? last + 1 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const float percent = std::max(GestureValue() * rules_.percent_per_unit, 0.0f);
        // Finds the nearest frame to the value and moves one on, wrapping after the last. With
        // last = 3 the percentages run 0, 33, 66, 100 and back to 0.
        int index =
            (std::min(kPercent, static_cast<int>(percent)) * last + kPercent / 2) / kPercent + 1;
        if (index > last)
            index = 0;
        SetGestureValue(static_cast<float>(index * kPercent / last) / rules_.percent_per_unit);
        // Either a changed whole percentage or a changed position counts as success and ends the
        // retries.
        if (static_cast<int>(GestureValue() * rules_.percent_per_unit) != before ||
            GesturePosition() != position_before)
            break;
    }
}

void BitmapGestureControl::HandleLButtonDown(int flags, int x, int y) {
    if (Takes() && !HasFlags(VF_READ_ONLY)) {
        SetCapture();
        switch (ResponseCode()) {
            case kClick:
                Press();
                break;
            case kStep:
                Step();
                break;
            default:
                // The first move is measured from the press, and the score starts neutral so that
                // this move alone decides between rotary and vertical.
                lastPoint = {x, y};
                rotary_score_ = 0.0f;
                break;
        }
    }
    DefaultLButtonDown(flags, x, y);
}

void BitmapGestureControl::HandleLButtonUp(int, int, int) {
    // The mouse is released before the value changes, whatever the response code.
    ReleaseMouse();
    if (GestureGeometry() != nullptr && ResponseCode() == kClick && !GestureLatching())
        SetGestureValue(0.0f);
}

void BitmapGestureControl::RotaryDrag(int flags, int x, int y) {
    const Rect r = GetRect();
    const int hw = r.width() / 2;
    const int hh = r.height() / 2;
    const int dx = x - hw;
    const int dy = y - hh;
    const int span = r.width() + r.height();
    // Distance from the centre as a share of the size, at most 1: in a 40 by 40 control, dx = 10
    // and dy = 10 give 0.5. Near the centre, where a small move swings the angle widely, the
    // rotary step shrinks accordingly.
    const float radius =
        span > 0 ? std::min(1.0f, 2.0f * float(std::abs(dx) + std::abs(dy)) / float(span)) : 0.0f;
    const double pi =
        rules_.single_precision_pi ? double(std::numbers::pi_v<float>) : std::numbers::pi;
    const double two_pi = rules_.single_precision_pi ? double(2.0f * std::numbers::pi_v<float>)
                                                     : 2.0 * std::numbers::pi;
    double angle = std::atan2(double(dy), double(dx)) -
                   std::atan2(double(lastPoint.y - hh), double(lastPoint.x - hw));
    // Crossing the left side makes the raw difference jump by almost a full turn: from 179 to -179
    // degrees is -358, corrected to 2.
    if (angle < -pi)
        angle += two_pi;
    if (angle > pi)
        angle -= two_pi;
    const float rotary_step = float(angle) * radius * kRotaryGain;
    const float vertical_weight =
        std::max(0.0f, 1.0f - float(std::min(std::abs(dx), kVerticalBand)) * kVerticalFade);
    const float vertical_step = float(y - lastPoint.y);
    // Old votes fade, so one stray move does not switch the mode. Under the percent rules a score
    // near 1 goes to 0.5, 0.125 and then -0.16, so it takes three contrary moves in a row. A tie
    // counts as vertical.
    rotary_score_ = std::fabs(rotary_step) > std::fabs(vertical_step * vertical_weight)
                        ? rotary_score_ * rules_.rotary_keep + rules_.rotary_vote
                        : rotary_score_ * rules_.rotary_keep - rules_.rotary_vote;
    const bool ctrl = (flags & MK_CONTROL) != 0;
    const bool rotary = rotary_score_ > 0.0f;
    // Screen y grows downwards, so the vertical step is negated to make an upward move raise the
    // value. The weight affects only the vote, not the step.
    const float step = rotary ? rotary_step : -vertical_step;
    const float fine = ctrl && (!rotary || rules_.fine_rotary) ? kFineTurn : 1.0f;
    SetGestureValue(Limited(GestureValue() + step * fine * rules_.rotary_unit));
}

void BitmapGestureControl::HandleMouseMove(int flags, int x, int y) {
    if (Takes()) {
        const float factor = (flags & MK_CONTROL) != 0 ? rules_.fine_drag_step : rules_.drag_step;
        switch (ResponseCode()) {
            case kHorizontalDrag:
                SetGestureValue(Limited(GestureValue() + factor * float(x - lastPoint.x)));
                break;
            case kVerticalDrag:
                // Under the percent rules 10 pixels up add 5, or 1 with Ctrl held.
                SetGestureValue(Limited(GestureValue() - factor * float(y - lastPoint.y)));
                break;
            case kRotary:
                RotaryDrag(flags, x, y);
                break;
            default:
                break;
        }
    }
    // Stored even when the value is already at its limit, so a drag past the end responds as soon
    // as it turns back.
    lastPoint = {x, y};
}

void BitmapGestureControl::HandleKeyDown(int key, int repeat, int flags) {
    CPaintObject::HandleKeyDown(key, repeat, flags);
    // A read-only control (a meter, a lamp) is not changed from the keyboard either.
    if (!Takes() || HasFlags(VF_READ_ONLY))
        return;
    int step = 0;
    if (key == kKeyUp || key == kKeyRight)
        step = 1;
    else if (key == kKeyDown || key == kKeyLeft)
        step = -1;
    switch (ResponseCode()) {
        case kClick:
            if (key == kKeySpace)
                Press();
            break;
        // Step buttons take no keys here; the empty case keeps arrows from changing them as they
        // do the drag controls.
        case kStep:
            break;
        default:
            if (step != 0)
                SetGestureValue(Limited(GestureValue() + float(step) * rules_.key_step));
            break;
    }
}

void BitmapGestureControl::HandleKeyUp(int key, int repeat, int flags) {
    CPaintObject::HandleKeyUp(key, repeat, flags);
    // Mirrors the mouse release: Space lets go of a momentary button, while a latching one keeps
    // its state.
    if (GestureGeometry() != nullptr && !HasFlags(VF_READ_ONLY) && key == kKeySpace &&
        ResponseCode() == kClick && !GestureLatching())
        SetGestureValue(0.0f);
}
