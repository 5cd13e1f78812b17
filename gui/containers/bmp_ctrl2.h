// CMyBmpCtrl2: the skin-picture widget of a free control ("Object Type" "Bitmap"). Instead of a
// mapper it offers its value and its picture's file name as properties that the free control
// binds: "Animation Position" moves the frame (linearly) or the bar, "Filename" replaces the
// picture. Pictures come from the "global" skin. Without a picture it shows a small placeholder.
// The mouse gestures of skin-picture controls are those of the panel's bitmap controls; here
// only the keys and the momentary button are handled.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "document/control_mapper.h"
#include "document/generic_control.h"
#include "gui/containers/control_addin.h"
#include "gui/visual/paint_object.h"

namespace vl::gui {
class CAnimBitmap;
}

class CMyBmpCtrl2 : public CPaintObject, public has_control_properties {
public:
    static constexpr int kAnimationPosition = 0;
    static constexpr int kFilename = 1;
    static constexpr float kKeyStep = 0.01f;
    static constexpr int kPlaceholderWidth = 14;
    static constexpr int kPlaceholderHeight = 16;
    static constexpr int kNoPictureSide = 20;
    // Response code of a momentary click button.
    static constexpr int kClickButton = 2;

    CMyBmpCtrl2();
    ~CMyBmpCtrl2() override;

    bool GetControl(int index, std::string& name, generic_control*& control) override;

    std::string GetTooltipText() override { return {}; }
    vl::gui::SkinInfo* GetSkin() override;
    void OnCommand(int, int, int) override {}
    // Stays closed without a picture.
    void Open() override;
    Size GetPreferredSize() override;
    void HandleKeyDown(int key, int repeat, int flags) override;
    void HandleKeyUp(int key, int repeat, int flags) override;
    void Paint(DC& dc) override;
    void HandleLButtonDown(int flags, int x, int y) override;
    void HandleLButtonUp(int flags, int x, int y) override;
    void HandleMouseMove(int, int, int) override {}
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
    // Recomputes the drawn position; a change repaints at once through the parent.
    void UpdatePosition();
    void OnPositionChanged();
    void OnFilenameChanged();

    control_addin<CVisualOb, control_float_normalised> position_addin_;
    control_addin<CVisualOb, control_text> file_addin_;
    std::shared_ptr<vl::gui::CAnimBitmap> picture_;
    std::vector<std::unique_ptr<control_mapper_base>> mappers_;
    int position_ = 0;
    float rotary_score_ = 0;
    float value_ = 0;
};
