// CMyBmpCtrlTinted: the tinted skin-picture widget ("Bitmap (Tinted)"): a grey-level picture
// read as a tint map, painted in one colour that its "Hue", "Saturation" and "Brightness"
// properties make, so one picture serves any colour.
#pragma once

#include "gui/containers/bmp_ctrl2.h"

class CMyBmpCtrlTinted : public CMyBmpCtrl2 {
public:
    static constexpr int kHue = 2;
    static constexpr int kSaturation = 3;
    static constexpr int kBrightness = 4;

    CMyBmpCtrlTinted();

    bool GetControl(int index, std::string& name, generic_control*& control) override;
    void Paint(DC& dc) override;
    void LoadPicture() override;

    vl::ui::ColourRef TintColour() const { return tint_; }

private:
    void UpdateTint();
    void OnTintChanged();

    vl::ui::ColourRef tint_ = 0;
    control_addin<CVisualOb, control_float_normalised> hue_;
    control_addin<CVisualOb, control_float_normalised> saturation_;
    control_addin<CVisualOb, control_float_normalised> brightness_;
};
