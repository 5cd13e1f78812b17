// CMyTextButton: a label that acts as a push button. A press (mouse or space bar) sets the
// parameter it watches to 1 and its menu mapper to 1; the release sets both back to 0, and the
// mapper runs its action then. Its text shows the parameter's state in the on or the off colour.
// GUI thread only.
#pragma once

#include <memory>

#include "gui/panel/text_label.h"

class CMyTextButton : public CMyTextLabel, public bitmap_control_target, public menu_widget_target {
public:
    static constexpr int kKeySpace = 32;

    // The mapper (which may be none) is owned and points back to the button.
    CMyTextButton(std::string text, const Rect& rect, vl::ui::ColourRef on_colour,
                  vl::ui::ColourRef off_colour, std::unique_ptr<control_mapper_bmc> mapper);
    ~CMyTextButton() override;

    control_mapper_bmc* Mapper() const { return mapper_.get(); }

    // What the mapper shows on its widget: nothing to show on a text.
    void SetValue(float) override {}
    void OnCommand(int id, int x, int y) override;
    void HandleLButtonDown(int flags, int x, int y) override;
    void HandleLButtonUp(int flags, int x, int y) override;
    void HandleKeyDown(int key, int repeat, int flags) override;
    void HandleKeyUp(int key, int repeat, int flags) override;

protected:
    // The on colour while the parameter is above one half, else the off colour.
    void OnValueChanged() override;

private:
    void SetState(float value);

    vl::ui::ColourRef off_colour_;
    vl::ui::ColourRef on_colour_;
    std::unique_ptr<control_mapper_bmc> mapper_;
};
