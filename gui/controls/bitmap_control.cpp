#include "gui/controls/bitmap_control.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gui/skins/anim_bitmap.h"
#include "gui/skins/skin_info.h"

namespace {

using vl::gui::PictureType;

// Context menu from the parent, tooltip (from the parent where the mapper has no hint) and
// centred in its cell.
constexpr uint32_t kBitmapControlFlags =
    VF_CENTRE | VF_MENU_FROM_PARENT | VF_TOOLTIP | VF_NO_AUTOSCROLL | VF_TOOLTIP_FROM_PARENT;

float clamp100(float value) {
    return std::clamp(value, 0.0f, 100.0f);
}

}  // namespace

CMyBmpCtrl::CMyBmpCtrl(std::string image_name, std::unique_ptr<control_mapper_bmc> mapper)
    : image_name_(std::move(image_name)), mapper_(std::move(mapper)) {
    SetFlags(kBitmapControlFlags, true);
    if (mapper_ != nullptr)
        mapper_->set_bitmap_control(this);
}

CMyBmpCtrl::~CMyBmpCtrl() {
    Close();
    // The mapper may still hear of its parameter while it goes.
    if (mapper_ != nullptr)
        mapper_->set_bitmap_control(nullptr);
}

bool CMyBmpCtrl::FetchPicture() {
    if (picture_ == nullptr)
        if (vl::gui::SkinInfo* skin = GetSkin())
            picture_ = skin->GetBitmap(image_name_, vl::gui::kPictureModeNormal);
    return picture_ != nullptr;
}

int CMyBmpCtrl::ResponseCode() const {
    return picture_ != nullptr ? picture_->geometry.response_code : kVerticalDrag;
}

int CMyBmpCtrl::LastFrame() const {
    return picture_ != nullptr ? std::max(0, picture_->geometry.last_frame) : 0;
}

void CMyBmpCtrl::SetValue(float normalised) {
    value_ = normalised * 100.0f;
    if (HasFlags(VF_OPEN))
        UpdatePosition();
}

void CMyBmpCtrl::SetValue100(float value) {
    if (value == value_)
        return;
    value_ = value;
    if (!HasFlags(VF_OPEN))
        return;
    const bool repainting_at_once = HasFlags(VF_REPAINT_AT_ONCE);
    SetFlags(VF_REPAINT_AT_ONCE, true);
    if (mapper_ != nullptr)
        mapper_->on_control_value(value * 0.01f);
    else
        UpdatePosition();
    if (!repainting_at_once)
        SetFlags(VF_REPAINT_AT_ONCE, false);
}

int CMyBmpCtrl::ComputePosition() const {
    if (picture_ == nullptr)
        return 0;
    const vl::gui::AnimGeometry& g = picture_->geometry;
    const int p = std::clamp(static_cast<int>(value_ + 0.5f), 0, 100);
    const float v = std::clamp(value_ * 0.01f, 0.0f, 1.0f);
    switch (static_cast<PictureType>(g.type)) {
        case PictureType::knob: {
            const int last = LastFrame();
            int index;
            if (scale_ == 0.0f) {
                index = (p * last + 50) / 100;
            } else {
                double m =
                    (mapper_ != nullptr ? double(mapper_->get_value()) : 0.0) * scale_ + offset_;
                if (m < 0)
                    m += 1;
                if (m > 1)
                    m -= 1;
                m = std::clamp(m, 0.0, 1.0);
                index = static_cast<int>(m * (last + 1) + 0.5);
                if (index > last)
                    index = 0;
            }
            return index * g.frame_height;
        }
        case PictureType::bar_graph:
            return static_cast<int>(float(g.segment_count + 1) * v) * g.second_range +
                   g.first_range - 1;
        case PictureType::slider: {
            const double travel = p * double(g.second_range - g.first_range) * 0.01;
            return g.response_code != kVerticalDrag ? static_cast<int>(g.first_range + travel)
                                                    : static_cast<int>(g.second_range - travel);
        }
        case PictureType::button:
        default:
            return 0;
    }
}

void CMyBmpCtrl::UpdatePosition() {
    const int position = ComputePosition();
    if (position == position_)
        return;
    position_ = position;
    if (HasFlags(VF_REPAINT_AT_ONCE) && Parent() != nullptr)
        Parent()->RepaintChild(this);
    else
        Invalidate();
}

std::string CMyBmpCtrl::GetTooltipText() {
    std::string text;
    if (mapper_ != nullptr)
        mapper_->hint(text);
    return text;
}

void CMyBmpCtrl::OnCommand(int id, int, int) {
    if (mapper_ != nullptr)
        mapper_->on_command(ViewKind(), id);
}

void CMyBmpCtrl::Open() {
    if (HasFlags(VF_OPEN) || !FetchPicture())
        return;
    if (mapper_ != nullptr)
        value_ = mapper_->get_value() * 100.0f;
    // A bar graph lets clicks through to what lies below.
    SetFlags(VF_HIT_CHILDREN, picture_->geometry.type == int32_t(PictureType::bar_graph));
    CPaintObject::Open();
    position_ = ComputePosition();
}

vl::ui::Size CMyBmpCtrl::GetPreferredSize() {
    if (!FetchPicture())
        return kSizeWithoutPicture;
    return {picture_->geometry.frame_width, picture_->geometry.frame_height};
}

void CMyBmpCtrl::Paint(DC& dc) {
    if (!HasFlags(VF_OPEN) || picture_ == nullptr)
        return;
    CPaintObject::Paint(dc);
    const vl::gui::AnimGeometry& g = picture_->geometry;
    const vl::gui::SkinPicture& picture = picture_->picture();
    const int w = g.frame_width;
    const int h = g.frame_height;
    switch (static_cast<PictureType>(g.type)) {
        case PictureType::knob:
            picture.Draw(dc, 0, 0, w, h, 0, position_);
            break;
        case PictureType::bar_graph: {
            // A lit height outside the frame (the first range value minus one at value 0) would
            // draw rows of another frame.
            const int lit = std::clamp(position_, 0, h);
            picture.Draw(dc, 0, h - lit, w, lit, 0, h - lit);
            picture.Draw(dc, 0, 0, w, h - lit, 0, h);
            break;
        }
        case PictureType::slider: {
            picture.Draw(dc, 0, 0, w, h, 0, 0);
            const vl::ui::Rect& handle = g.handle_rect;
            const int hw = handle.width();
            const int hh = handle.height();
            if (g.response_code != kVerticalDrag) {
                picture.Draw(dc, position_, handle.top, hw, hh, handle.left, handle.top);
            } else if (position_ < 0) {
                picture.Draw(dc, handle.left, 0, hw, hh + position_, handle.left,
                             handle.top - position_);
            } else {
                picture.Draw(dc, handle.left, position_, hw, hh, handle.left, handle.top);
            }
            break;
        }
        case PictureType::button:
        default:
            break;
    }
}

void CMyBmpCtrl::Press() {
    SetValue100(latching_ && value_ != 0.0f ? 0.0f : 100.0f);
}

void CMyBmpCtrl::Step() {
    const int last = LastFrame();
    // A single frame has nowhere to step to.
    if (last <= 0)
        return;
    const int before = static_cast<int>(value_);
    const int position_before = position_;
    // A mapper that refuses the value leaves value and position as they were: the same step
    // would come again, so it is tried once per frame at most.
    for (int attempt = 0; attempt <= last; ++attempt) {
        const int percent = std::min(100, static_cast<int>(std::max(value_, 0.0f)));
        int index = (percent * last + 50) / 100 + 1;
        if (index > last)
            index = 0;
        SetValue100(static_cast<float>(index * 100 / last));
        if (static_cast<int>(value_) != before || position_ != position_before)
            break;
    }
}

void CMyBmpCtrl::HandleLButtonDown(int flags, int x, int y) {
    if (HasFlags(VF_OPEN) && picture_ != nullptr && !HasFlags(VF_READ_ONLY)) {
        SetCapture();
        switch (ResponseCode()) {
            case kClick:
                Press();
                break;
            case kStep:
                Step();
                break;
            default:
                lastPoint = {x, y};
                rotary_score_ = 0.0f;
                break;
        }
    }
    DefaultLButtonDown(flags, x, y);
}

void CMyBmpCtrl::HandleLButtonUp(int, int, int) {
    ReleaseMouse();
    if (picture_ != nullptr && ResponseCode() == kClick && !latching_)
        SetValue100(0.0f);
}

void CMyBmpCtrl::RotaryDrag(int flags, int x, int y) {
    const Rect r = GetRect();
    const int hw = r.width() / 2;
    const int hh = r.height() / 2;
    const int dx = x - hw;
    const int dy = y - hh;
    const int span = r.width() + r.height();
    const float radius =
        span > 0 ? std::min(1.0f, 2.0f * float(std::abs(dx) + std::abs(dy)) / float(span)) : 0.0f;
    double angle = std::atan2(double(dy), double(dx)) -
                   std::atan2(double(lastPoint.y - hh), double(lastPoint.x - hw));
    if (angle < -std::numbers::pi)
        angle += 2 * std::numbers::pi;
    if (angle > std::numbers::pi)
        angle -= 2 * std::numbers::pi;
    const float rotary_step = float(angle) * radius * 20.0f;
    const float vertical_weight = std::max(0.0f, 1.0f - float(std::min(std::abs(dx), 10)) * 0.1f);
    const float vertical_step = float(y - lastPoint.y);
    rotary_score_ = std::fabs(rotary_step) > std::fabs(vertical_step * vertical_weight)
                        ? rotary_score_ * 0.75f + 0.25f
                        : rotary_score_ * 0.75f - 0.25f;
    float value;
    if (rotary_score_ > 0.0f)
        value = value_ + rotary_step;
    else
        value = value_ - vertical_step * ((flags & MK_CONTROL) != 0 ? kFineDragStep : 1.0f);
    SetValue100(clamp100(value));
}

void CMyBmpCtrl::HandleMouseMove(int flags, int x, int y) {
    if (HasFlags(VF_OPEN) && picture_ != nullptr) {
        const float factor = (flags & MK_CONTROL) != 0 ? kFineDragStep : kDragStep;
        switch (ResponseCode()) {
            case kHorizontalDrag:
                SetValue100(clamp100(value_ + factor * float(x - lastPoint.x)));
                break;
            case kVerticalDrag:
                SetValue100(clamp100(value_ - factor * float(y - lastPoint.y)));
                break;
            case kRotary:
                RotaryDrag(flags, x, y);
                break;
            default:
                break;
        }
    }
    lastPoint = {x, y};
}

void CMyBmpCtrl::HandleKeyDown(int key, int repeat, int flags) {
    CPaintObject::HandleKeyDown(key, repeat, flags);
    if (!HasFlags(VF_OPEN) || picture_ == nullptr)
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
        case kStep:
            break;
        default:
            if (step != 0)
                SetValue100(clamp100(value_ + float(step)));
            break;
    }
}

void CMyBmpCtrl::HandleKeyUp(int key, int repeat, int flags) {
    CPaintObject::HandleKeyUp(key, repeat, flags);
    if (picture_ != nullptr && key == kKeySpace && ResponseCode() == kClick && !latching_)
        SetValue100(0.0f);
}
