// CMyBmpCtrl2: the skin-picture widget of a free control ("Object Type" "Bitmap"). Instead of a
// mapper it offers its value and its picture's file name as properties that the free control
// binds: "Animation Position" moves the frame (linearly) or the bar, "Filename" replaces the
// picture. Pictures come from the "global" skin. Without a picture it shows a small placeholder.
// The mouse and the keys act as on the panel's bitmap controls, on the normalised value and
// without latching: what they set goes out through the "Animation Position" binding.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "document/control_mapper.h"
#include "document/generic_control.h"
#include "gui/containers/control_addin.h"
#include "gui/controls/bitmap_gesture_control.h"

namespace vl::gui {
class CAnimBitmap;
}

class CMyBmpCtrl2 : public BitmapGestureControl, public has_control_properties {
public:
    static constexpr int kAnimationPosition = 0;
    static constexpr int kFilename = 1;
    static constexpr int kPlaceholderWidth = 14;
    static constexpr int kPlaceholderHeight = 16;
    static constexpr int kNoPictureSide = 20;

    CMyBmpCtrl2();
    ~CMyBmpCtrl2() override;

    bool GetControl(int index, std::string& name, generic_control*& control) override;

    std::string GetTooltipText() override { return {}; }
    vl::gui::SkinInfo* GetSkin() override;
    void OnCommand(int, int, int) override {}
    // Stays closed without a picture.
    void Open() override;
    Size GetPreferredSize() override;
    void Paint(DC& dc) override;
    virtual void LoadPicture();

    // The user's way in: a new value goes to the "Animation Position" binding, which brings it
    // back.
    void SetValueFromUser(float value);
    float Value() const { return value_; }
    int Position() const { return position_; }
    const std::shared_ptr<vl::gui::CAnimBitmap>& Picture() const { return picture_; }
    // The mappers between this widget's properties and what its free control binds them to.
    std::vector<std::unique_ptr<control_mapper_base>>& Mappers() { return mappers_; }

protected:
    const vl::gui::AnimGeometry* GestureGeometry() const override;
    float GestureValue() const override { return value_; }
    void SetGestureValue(float value) override { SetValueFromUser(value); }
    int GesturePosition() const override { return position_; }

    // Recomputes the drawn position; a change repaints at once through the parent.
    void UpdatePosition();
    void OnPositionChanged();
    void OnFilenameChanged();

    control_addin<CVisualOb, control_float_normalised> position_addin_;
    control_addin<CVisualOb, control_text> file_addin_;
    std::shared_ptr<vl::gui::CAnimBitmap> picture_;
    std::vector<std::unique_ptr<control_mapper_base>> mappers_;
    int position_ = 0;
    float value_ = 0;
};
