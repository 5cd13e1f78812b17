/*
 * Shows a skin picture whose frame follows a bound value. The file name property decides which
 * picture is loaded, and the position property supplies the value, from which the drawn position
 * is computed. User input travels the other way: it goes into the position property, and the drawn
 * position moves when that property calls back. The picture, the value and the position are shared
 * state, and painting uses just the stored position.
 */
#include "gui/containers/bmp_ctrl2.h"

#include <algorithm>

#include "gui/containers/addin_frames.h"
#include "gui/skins/skin_manager.h"

namespace {

constexpr uint32_t kBitmapControlFlags = 0x8E004;
constexpr uint32_t kBarGraphFlag = 0x80;
constexpr const char* kPictureSkin = "global";
constexpr vl::ui::ColourRef kPlaceholderInk = vl::ui::rgb(128, 128, 128);

}  // namespace

CMyBmpCtrl2::CMyBmpCtrl2()
    : BitmapGestureControl(kNormalisedRules),
      position_addin_([this] { OnPositionChanged(); }),
      file_addin_([this] { OnFilenameChanged(); }) {
    SetFlags(kBitmapControlFlags, true);
}

CMyBmpCtrl2::~CMyBmpCtrl2() {
    Close();
}

bool CMyBmpCtrl2::GetControl(int index, std::string& name, generic_control*& control) {
    switch (index) {
        case kAnimationPosition:
            name = "Animation Position";
            control = &position_addin_;
            return true;
        case kFilename:
            name = "Filename";
            control = &file_addin_;
            return true;
        default:
            return false;
    }
}

// Null when there is no skin manager, so callers must check the result.
vl::gui::SkinInfo* CMyBmpCtrl2::GetSkin() {
    vl::gui::SkinManager* manager = vl::gui::SkinManager::instance();
    return manager != nullptr ? manager->FindSkin(kPictureSkin) : nullptr;
}

const vl::gui::AnimGeometry* CMyBmpCtrl2::GestureGeometry() const {
    return picture_ != nullptr ? &picture_->geometry : nullptr;
}

// Does nothing while a picture is held, so Open() and GetPreferredSize() can both call it in
// either order. With no name or no skin the picture stays null.
void CMyBmpCtrl2::LoadPicture() {
    if (picture_ != nullptr)
        return;
    const std::string name = file_addin_.text();
    if (name.empty())
        return;
    if (vl::gui::SkinInfo* skin = GetSkin())
        picture_ = skin->GetBitmap(name, vl::gui::kPictureModeNormal);
}

void CMyBmpCtrl2::Open() {
    LoadPicture();
    if (picture_ == nullptr)
        return;
    // The property is the source of truth on opening: a value stored while closed is overwritten
    // here.
    value_ = position_addin_.value();
    SetFlags(kBarGraphFlag, picture_->geometry.type == int32_t(vl::gui::PictureType::bar_graph));
    CPaintObject::Open();
    position_ = vl::gui::addin_position(picture_->geometry, value_);
}

vl::ui::Size CMyBmpCtrl2::GetPreferredSize() {
    LoadPicture();
    if (picture_ == nullptr)
        return {kNoPictureSide, kNoPictureSide};
    return {picture_->geometry.frame_width, picture_->geometry.frame_height};
}

void CMyBmpCtrl2::UpdatePosition() {
    if (picture_ == nullptr)
        return;
    const int position = vl::gui::addin_position(picture_->geometry, value_);
    // Small value changes often land on the same frame, and those need no repaint.
    if (position == position_)
        return;
    position_ = position;
    if (!HasFlags(VF_OPEN))
        return;
    if (Parent() != nullptr)
        Parent()->RepaintChild(this);
    Invalidate();
}

void CMyBmpCtrl2::OnPositionChanged() {
    value_ = position_addin_.value();
    UpdatePosition();
}

void CMyBmpCtrl2::OnFilenameChanged() {
    // The old picture must go first, because LoadPicture() returns early while one is held.
    picture_.reset();
    LoadPicture();
    if (Parent() != nullptr)
        Parent()->ResizeToPreferred();
    Invalidate();
}

// Clamps to 0..1 and drops repeats. The position is not touched here; OnPositionChanged() updates
// it when the property reports the change.
void CMyBmpCtrl2::SetValueFromUser(float value) {
    value = std::clamp(value, 0.0f, 1.0f);
    if (value == value_)
        return;
    value_ = value;
    if (HasFlags(VF_OPEN))
        position_addin_.set_value(value);
}

void CMyBmpCtrl2::Paint(DC& dc) {
    if (picture_ == nullptr) {
        // The placeholder: a small framed picture sign where the picture would be.
        dc.fill_solid_rect({0, 0, kPlaceholderWidth, 1}, kPlaceholderInk);
        dc.fill_solid_rect({0, kPlaceholderHeight - 1, kPlaceholderWidth, kPlaceholderHeight},
                           kPlaceholderInk);
        dc.fill_solid_rect({0, 0, 1, kPlaceholderHeight}, kPlaceholderInk);
        dc.fill_solid_rect({kPlaceholderWidth - 1, 0, kPlaceholderWidth, kPlaceholderHeight},
                           kPlaceholderInk);
        return;
    }
    CPaintObject::Paint(dc);
    vl::gui::draw_addin_frame(dc, *picture_, position_, std::nullopt);
}
