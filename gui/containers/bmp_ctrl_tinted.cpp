/*
 * Paints the picture in one colour built from three bound properties. A change to any of them
 * rebuilds the colour and then goes through the base class's position update to get a repaint.
 */
#include "gui/containers/bmp_ctrl_tinted.h"

#include "gui/containers/addin_frames.h"
#include "gui/containers/tint_colour.h"
#include "gui/skins/skin_info.h"

namespace {

// Stands in for a position that addin_position() does not give for ordinary geometry, so the next
// comparison sees a change.
constexpr int kForceRecompute = -9999999;

}  // namespace

CMyBmpCtrlTinted::CMyBmpCtrlTinted()
    : hue_([this] { OnTintChanged(); }),
      saturation_([this] { OnTintChanged(); }),
      brightness_([this] { OnTintChanged(); }) {
    SetFlags(VF_REPAINT_AT_ONCE, true);
    UpdateTint();
}

bool CMyBmpCtrlTinted::GetControl(int index, std::string& name, generic_control*& control) {
    switch (index) {
        case kHue:
            name = "Hue";
            control = &hue_;
            return true;
        case kSaturation:
            name = "Saturation";
            control = &saturation_;
            return true;
        case kBrightness:
            name = "Brightness";
            control = &brightness_;
            return true;
        default:
            return CMyBmpCtrl2::GetControl(index, name, control);
    }
}

void CMyBmpCtrlTinted::UpdateTint() {
    tint_ = vl::gui::tint_colour(hue_.value(), saturation_.value(), brightness_.value());
}

// The colour is refreshed even when the picture is already loaded, so opening picks up the current
// property values.
void CMyBmpCtrlTinted::LoadPicture() {
    if (picture_ == nullptr) {
        const std::string name = file_addin_.text();
        if (!name.empty())
            if (vl::gui::SkinInfo* skin = GetSkin())
                picture_ = skin->GetBitmap(name, vl::gui::kPictureModeTintMap);
    }
    UpdateTint();
}

void CMyBmpCtrlTinted::OnTintChanged() {
    UpdateTint();
    // A new colour leaves the position as it was, and UpdatePosition() would return without
    // repainting; the marker makes it recompute and repaint.
    position_ = kForceRecompute;
    UpdatePosition();
}

void CMyBmpCtrlTinted::Paint(DC& dc) {
    if (!HasFlags(VF_OPEN) || picture_ == nullptr)
        return;
    vl::gui::draw_addin_frame(dc, *picture_, position_, tint_);
}
