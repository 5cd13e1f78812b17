/*
 * Shows a 0 to 100 value as a picture and passes user changes to a mapper. Gestures arrive through
 * SetValue100, which hands the value to the mapper; the mapper answers through SetValue, which
 * moves the picture without calling it back. Both ways end in UpdatePosition, which turns the
 * value into a pixel position and repaints only when that position differs. Paint then draws from
 * the stored position, so whatever alters the look has to go through UpdatePosition or Open.
 */
#include "gui/controls/bitmap_control.h"

#include <algorithm>

#include "gui/skins/anim_bitmap.h"
#include "gui/skins/skin_info.h"

namespace {

using vl::gui::PictureType;

// Context menu from the parent, tooltip (from the parent where the mapper has no hint) and
// centred in its cell.
constexpr uint32_t kBitmapControlFlags =
    VF_CENTRE | VF_MENU_FROM_PARENT | VF_TOOLTIP | VF_NO_AUTOSCROLL | VF_TOOLTIP_FROM_PARENT;

}  // namespace

CMyBmpCtrl::CMyBmpCtrl(std::string image_name, std::unique_ptr<control_mapper_bmc> mapper)
    : BitmapGestureControl(kPercentRules),
      image_name_(std::move(image_name)),
      mapper_(std::move(mapper)) {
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

// The picture is kept once found; while there is none, each call asks the skin again, so a later
// Open can still succeed.
bool CMyBmpCtrl::FetchPicture() {
    if (picture_ == nullptr)
        if (vl::gui::SkinInfo* skin = GetSkin())
            picture_ = skin->GetBitmap(image_name_, vl::gui::kPictureModeNormal);
    return picture_ != nullptr;
}

const vl::gui::AnimGeometry* CMyBmpCtrl::GestureGeometry() const {
    return picture_ != nullptr ? &picture_->geometry : nullptr;
}

int CMyBmpCtrl::LastFrame() const {
    return picture_ != nullptr ? std::max(0, picture_->geometry.last_frame) : 0;
}

// While closed only the value is stored, because Open computes the position afresh.
void CMyBmpCtrl::SetValue(float normalised) {
    value_ = normalised * 100.0f;
    if (HasFlags(VF_OPEN))
        UpdatePosition();
}

// An equal value stops here, so the mapper is not told twice. While closed the value is stored but
// the mapper hears nothing.
void CMyBmpCtrl::SetValue100(float value) {
    if (value == value_)
        return;
    value_ = value;
    if (!HasFlags(VF_OPEN))
        return;
    // The flag's earlier state is kept so that a control already repainting at once stays that
    // way. The control must still exist when the mapper returns, as its flags are touched
    // afterwards.
    const bool repainting_at_once = HasFlags(VF_REPAINT_AT_ONCE);
    SetFlags(VF_REPAINT_AT_ONCE, true);
    // With a mapper the position is not updated here; it follows when the mapper calls SetValue. A
    // value of 50 is passed on as 0.5.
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
                // Rounds to the nearest frame: with last = 30 and p = 50, (1500 + 50) / 100 gives
                // frame 15.
                index = (p * last + 50) / 100;
            } else {
                // The cyclic mapping reads the mapper's value rather than value_, and without a
                // mapper rests at the offset. One step of wrapping brings m back into 0 to 1;
                // anything still outside is clamped.
                double m =
                    (mapper_ != nullptr ? double(mapper_->get_value()) : 0.0) * scale_ + offset_;
                if (m < 0)
                    m += 1;
                if (m > 1)
                    m -= 1;
                m = std::clamp(m, 0.0, 1.0);
                // The frames form a ring, so rounding past the last one returns to the first: with
                // last = 11 and m = 0.97, 11.64 + 0.5 gives 12, which becomes 0.
                index = static_cast<int>(m * (last + 1) + 0.5);
                if (index > last)
                    index = 0;
            }
            return index * g.frame_height;
        }
        case PictureType::bar_graph:
            // Whole segments only: 10 segments, second_range 4, first_range 3 and value 50 give
            // int(5.5) = 5, so 5 * 4 + 3 - 1 = 22 rows.
            return static_cast<int>(float(g.segment_count + 1) * v) * g.second_range +
                   g.first_range - 1;
        case PictureType::slider: {
            // With a range of 10 to 110 and value 25 the travel is 25: a horizontal handle stands
            // at 35, a vertical one at 85, since it rises as the value grows.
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
    // The direct repaint goes through the parent, so a control without one falls back to
    // Invalidate.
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
    // Set directly rather than through UpdatePosition, after the value was read from the mapper,
    // so the first paint already shows the current value.
    position_ = ComputePosition();
}

vl::ui::Size CMyBmpCtrl::GetPreferredSize() {
    // Fetching here lets a layout learn the picture's size before the control is opened.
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
            // The lower rows come from the first frame and the rest from the frame below it: with
            // h = 50 and lit = 22, rows 28 to 49 are copied from the same rows and rows 0 to 27
            // from rows 50 to 77.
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
                // A handle reaching above the top edge loses its upper rows: at -3 a handle 10
                // high is drawn 7 high, from 3 rows further down in the source.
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
