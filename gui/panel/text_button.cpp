/*
 * Turns presses and releases into the values 1 and 0, which SetState passes to the watched
 * parameter and to the mapper, either of which may be missing. The colour is not set there: it
 * follows from the parameter's change, through OnValueChanged.
 */
#include "gui/panel/text_button.h"

#include "document/generic_parameter.h"

CMyTextButton::CMyTextButton(std::string text, const Rect& rect, vl::ui::ColourRef on_colour,
                             vl::ui::ColourRef off_colour,
                             std::unique_ptr<control_mapper_bmc> mapper)
    : CMyTextLabel(std::move(text), rect, false),
      off_colour_(off_colour),
      on_colour_(on_colour),
      mapper_(std::move(mapper)) {
    // A button takes the clicks a label lets through.
    SetFlags(VF_HIT_CHILDREN, false);
    if (mapper_ != nullptr)
        mapper_->set_bitmap_control(this);
}

CMyTextButton::~CMyTextButton() {
    Close();
    // The mapper's pointer back to this button is cleared before the mapper itself is destroyed
    // with the members.
    if (mapper_ != nullptr)
        mapper_->set_bitmap_control(nullptr);
}

void CMyTextButton::OnValueChanged() {
    // The label's own version is not called, so the caption stays and just the colour changes: 0.5
    // still gives the off colour.
    if (generic_parameter* parameter = WatchedParameter())
        SetTextColour(parameter->get_normalised() > 0.5f ? on_colour_ : off_colour_);
}

void CMyTextButton::SetState(float value) {
    // The parameter is written first, so an action the mapper runs finds it already set.
    if (generic_parameter* parameter = WatchedParameter())
        parameter->set_normalised(value);
    if (mapper_ != nullptr)
        mapper_->on_control_value(value);
}

void CMyTextButton::OnCommand(int id, int, int) {
    if (mapper_ != nullptr)
        mapper_->on_command(ViewKind(), id);
}

void CMyTextButton::HandleLButtonDown(int flags, int x, int y) {
    if (!HasFlags(VF_READ_ONLY)) {
        SetCapture();
        SetState(1.0f);
    }
    DefaultLButtonDown(flags, x, y);
}

void CMyTextButton::HandleLButtonUp(int, int, int) {
    // Must be read before ReleaseMouse gives the capture up; a release whose press was not
    // captured here sends no 0.
    const bool pressed = captureOwner == this;
    ReleaseMouse();
    if (pressed)
        SetState(0.0f);
}

void CMyTextButton::HandleKeyDown(int key, int repeat, int flags) {
    CMyTextLabel::HandleKeyDown(key, repeat, flags);
    if (key == kKeySpace)
        SetState(1.0f);
}

void CMyTextButton::HandleKeyUp(int key, int repeat, int flags) {
    CMyTextLabel::HandleKeyUp(key, repeat, flags);
    if (key == kKeySpace)
        SetState(0.0f);
}
