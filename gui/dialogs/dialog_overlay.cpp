/*
 * Builds a modal-style box inside the editor's surface. Controls are added first with positions in
 * dialog units; Show measures the font, turns those units into pixels, opens the window and sets
 * the focus. Keys and button releases lead to RunCommand, which calls the matching handler until
 * the dialog has ended. Numeric fields are read and written by id, and a failed read leaves its
 * message at the foot of the box.
 */
#include "gui/dialogs/dialog_overlay.h"

#include <algorithm>

#include "document/control_mapper.h"
#include "document/generic_parameter.h"
#include "gui/dialogs/dialog_fields.h"
#include "gui/visual/headless_display.h"
#include "gui/widgets/my_button.h"
#include "gui/widgets/my_edit.h"
#include "gui/widgets/my_spin_button_ctrl.h"
#include "gui/widgets/virtual_keys.h"
#include "gui/widgets/widget_font.h"
#include "gui/widgets/widget_look.h"

namespace vl::gui {

namespace look = widget_look;

namespace {

constexpr ui::ColourRef kCaptionColour = ui::rgb(0, 84, 166);
constexpr ui::ColourRef kMessageColour = ui::rgb(192, 0, 0);

// A dialog button's release runs the dialog's command for its id.
class DialogButtonMapper : public control_mapper_bmc {
public:
    DialogButtonMapper(DialogOverlay& dialog, int id) : dialog_(dialog), id_(id) {}
    // Pressing sends a non-zero value, which is ignored; the command runs when the value returns
    // to 0.
    void on_control_value(float value) override {
        if (value == 0.0f)
            dialog_.RunCommand(id_);
    }

private:
    // Held by reference, so the dialog must outlive the button that owns this mapper.
    DialogOverlay& dialog_;
    int id_;
};

}  // namespace

// A horizontal unit is a quarter of the average character width, a vertical one an eighth of its
// height, both cut to whole pixels. With a 6 by 13 font, x = 7 gives 42 / 4 = 10 and a width of 50
// gives 75. The result depends on base_, which Show sets.
DialogOverlay::Rect DialogOverlay::ToPixels(const DialogUnits& units) const {
    const int left = units.x * base_.width / 4;
    const int top = units.y * base_.height / 8;
    return {left, top, left + units.width * base_.width / 4, top + units.height * base_.height / 8};
}

// Shifts the units to the area below the caption strip, so box_ must be set before this is called.
DialogOverlay::Rect DialogOverlay::Placed(const DialogUnits& units) const {
    return ToPixels(units).offset(box_.left, box_.top + kCaptionHeight);
}

DialogOverlay::DialogOverlay(std::string caption, int width_units, int height_units)
    : caption_(std::move(caption)), width_units_(width_units), height_units_(height_units) {
    SetFlags(VF_HIT_CHILDREN, true);
}

DialogOverlay::~DialogOverlay() {
    // Closing comes first, while the children still exist.
    Close();
    DeleteOwnedChildren();
}

// Tab order is the order of adding. The units are kept because pixels are not known until Show.
// Ids need to be unique: a second control with the same id replaces the first in the map, which
// then is no longer positioned or found.
void DialogOverlay::Place(int id, CVisualOb* visual, const DialogUnits& units) {
    AdoptChild(visual, false);
    visual->SetTabIndex(next_tab_++);
    controls_[id] = {visual, units};
}

void DialogOverlay::AddStatic(std::string text, const DialogUnits& units) {
    statics_.emplace_back(std::move(text), units);
}

CMyEdit* DialogOverlay::AddEdit(int id, const DialogUnits& units) {
    auto* edit = new CMyEdit(DT_ENUM);
    Place(id, edit, units);
    return edit;
}

CMySpinButtonCtrl* DialogOverlay::AddSpin(int id, int buddy_id, const DialogUnits& units) {
    auto* spin = new CMySpinButtonCtrl();
    Place(id, spin, units);
    // Arrows are not tab stops.
    spin->SetTabIndex(-1);
    // Gives back the number Place used up, so the next control continues the tab order without a
    // gap.
    --next_tab_;
    // The edit field must be added before its spin control; otherwise the lookup finds nothing and
    // the two stay unlinked, also for WriteInt.
    if (CMyEdit* buddy = Edit(buddy_id)) {
        spin->SetBuddy(buddy);
        spin_of_buddy_[buddy_id] = id;
    }
    return spin;
}

CMyButton* DialogOverlay::AddButton(int id, std::string caption, const DialogUnits& units,
                                    bool is_default) {
    auto* button =
        new CMyButton(std::move(caption), {0, 0, 2, 2}, new DialogButtonMapper(*this, id));
    Place(id, button, units);
    // Zero stands for no default button, so a default button needs a non-zero id. If several are
    // marked, the last one added wins.
    if (is_default)
        default_button_ = id;
    return button;
}

DialogCheckBox* DialogOverlay::AddCheck(int id, std::string caption, const DialogUnits& units) {
    auto* check = new DialogCheckBox(std::move(caption));
    Place(id, check, units);
    return check;
}

void DialogOverlay::Show(HeadlessDisplay& display) {
    const ui::Rect area{0, 0, display.surface().width(), display.surface().height()};
    const WidgetFont font = widget_font(*this);
    // At least 1 each way, so that a font without measurements does not collapse the layout to
    // nothing.
    base_ = {std::max(font.average_char.width, 1), std::max(font.average_char.height, 1)};
    const Rect size = ToPixels({0, 0, width_units_, height_units_});
    const int width = size.width();
    const int height = size.height() + kCaptionHeight;
    // Centred; a box larger than the editor keeps its top-left corner in view.
    box_.left = std::max((area.width() - width) / 2, 0);
    box_.top = std::max((area.height() - height) / 2, 0);
    box_.right = box_.left + width;
    box_.bottom = box_.top + height;
    // Has to follow the setting of base_ and box_, since Placed uses both.
    for (auto& [id, control] : controls_)
        control.visual->SetRect(Placed(control.units));
    // The window covers the whole surface and the box is just a part of it, so box and control
    // positions are in surface coordinates.
    rect_ = {0, 0, area.width(), area.height()};
    CreateTopWindow(display);
    CVisualOb::Open();
    // Runs with the window open and the controls placed, but before the focus is set below; a
    // focus chosen in there is replaced when there is a tab stop.
    OnInitDialog();
    display.grab_keys(window());
    // The first tab stop takes the focus.
    CVisualOb* first = nullptr;
    // Picks the lowest tab index that is not negative, which leaves out the spin arrows at -1.
    for (CVisualOb* child : children_)
        if (child->TabIndex() >= 0 && (first == nullptr || child->TabIndex() < first->TabIndex()))
            first = child;
    if (first != nullptr)
        first->SetFocus();
    window()->invalidate();
}

DialogOverlay::Rect DialogOverlay::ControlRect(int id) const {
    const auto found = controls_.find(id);
    return found != controls_.end() ? found->second.visual->GetRect() : Rect{};
}

std::vector<std::string> DialogOverlay::StaticTexts() const {
    std::vector<std::string> texts;
    for (const auto& [text, units] : statics_)
        texts.push_back(text);
    return texts;
}

// Gives null both for an unknown id and for a control of another type; Spin, Button and Check work
// the same way.
CMyEdit* DialogOverlay::Edit(int id) const {
    const auto found = controls_.find(id);
    return found != controls_.end() ? dynamic_cast<CMyEdit*>(found->second.visual) : nullptr;
}

CMySpinButtonCtrl* DialogOverlay::Spin(int id) const {
    const auto found = controls_.find(id);
    return found != controls_.end() ? dynamic_cast<CMySpinButtonCtrl*>(found->second.visual)
                                    : nullptr;
}

CMyButton* DialogOverlay::Button(int id) const {
    const auto found = controls_.find(id);
    return found != controls_.end() ? dynamic_cast<CMyButton*>(found->second.visual) : nullptr;
}

DialogCheckBox* DialogOverlay::Check(int id) const {
    const auto found = controls_.find(id);
    return found != controls_.end() ? dynamic_cast<DialogCheckBox*>(found->second.visual) : nullptr;
}

void DialogOverlay::RunCommand(int id) {
    // Once the dialog has ended, a late button release or key runs no further command.
    if (ended_)
        return;
    if (id == kIdOk)
        OnOK();
    else if (id == kIdCancel)
        OnCancel();
    else
        OnButton(id);
}

// No value means either a missing field or bad input. For bad input the message is shown and the
// focus goes back to the field, so the caller can simply stay in the dialog.
std::optional<int> DialogOverlay::ReadInt(int id, int low, int high) {
    CMyEdit* edit = Edit(id);
    if (edit == nullptr)
        return std::nullopt;
    const FieldCheck check = check_int_field(edit->WindowText(), low, high);
    if (!check.value) {
        ShowMessage(check.message);
        edit->SetFocus();
        return std::nullopt;
    }
    return check.value;
}

void DialogOverlay::WriteInt(int id, int value) {
    if (CMyEdit* edit = Edit(id))
        edit->SetWindowText(std::to_string(value));
    // The spin control holds its own position, so it is set as well; otherwise its next step would
    // start from the old number.
    const auto spin = spin_of_buddy_.find(id);
    if (spin != spin_of_buddy_.end())
        if (CMySpinButtonCtrl* control = Spin(spin->second))
            control->SetPosition(value);
}

// Works before the window exists too: the text is stored and appears with the first paint. An
// empty string removes the message.
void DialogOverlay::ShowMessage(std::string message) {
    message_ = std::move(message);
    if (window() != nullptr)
        window()->invalidate();
}

void paint_dialog_box(ui::DeviceContext& dc, const ui::Rect& box, const std::string& caption,
                      const WidgetFont& font) {
    // Saving and restoring the context keeps the font chosen here from affecting later drawing.
    const int level = dc.save();
    dc.fill_solid_rect(box, look::face());
    look::draw_border(dc, box);
    // Inset by one pixel so the caption band leaves the border visible.
    const ui::Rect band{box.left + 1, box.top + 1, box.right - 1,
                        box.top + DialogOverlay::kCaptionHeight};
    dc.fill_solid_rect(band, kCaptionColour);
    dc.select_font(font.font);
    look::draw_text_line(dc, band, band.left + 4, caption, ui::rgb(255, 255, 255));
    dc.restore(level);
}

void DialogOverlay::DrawBackground(DC& dc) {
    const WidgetFont font = widget_font(*this);
    paint_dialog_box(dc, box_, caption_, font);
    const int level = dc.save();
    dc.select_font(font.font);
    for (const auto& [text, units] : statics_) {
        const Rect placed = Placed(units);
        // The line's area runs to the right edge of the box, not to the static's own width, so the
        // width in its units does not matter here.
        look::draw_text_line(dc, {placed.left, placed.top, box_.right - 2, placed.bottom},
                             placed.left, text, look::window_text());
    }
    if (!message_.empty()) {
        // With a character height of 13 the message line starts 17 pixels above the bottom of the
        // box and ends 2 above it.
        const int line = font.average_char.height + 4;
        look::draw_text_line(dc,
                             {box_.left + 4, box_.bottom - line, box_.right - 4, box_.bottom - 2},
                             box_.left + 4, message_, kMessageColour);
    }
    dc.restore(level);
}

void DialogOverlay::OnWindowKey(KeyMessage message, int key, int repeat, int flags) {
    // Escape and Enter are taken before the focused control sees them, so they work while a field
    // is being typed in. Without a default button Enter goes on to the focused control.
    if (message == KeyMessage::down && key == keys::kEscape) {
        RunCommand(kIdCancel);
        return;
    }
    if (message == KeyMessage::down && key == VK_RETURN && default_button_ != 0) {
        // The field being typed in keeps what was typed: its text is read as it stands.
        RunCommand(default_button_);
        return;
    }
    CVisualOb* focused = focusObject;
    // The test against this dialog prevents endless recursion when it holds the focus itself; its
    // keys go to the base class instead.
    if (focused != nullptr && focused != this && focused->Window() != nullptr) {
        focused->Window()->OnWindowKey(message, key, repeat, flags);
        return;
    }
    CWndOb::OnWindowKey(message, key, repeat, flags);
}

// ---- check box ------------------------------------------------------------------------------

void DialogCheckBox::SetChecked(bool checked) {
    if (checked_ == checked)
        return;
    checked_ = checked;
    Invalidate();
}

void DialogCheckBox::Paint(DC& dc) {
    const int side = std::min(13, rect_.height());
    // The square is centred vertically: in a control 20 high it covers rows 3 to 15, and its mark
    // is inset by 3 pixels on each side.
    const Rect box{0, (rect_.height() - side) / 2, side, (rect_.height() - side) / 2 + side};
    dc.fill_solid_rect(box, look::window_background());
    look::draw_border(dc, box);
    if (checked_)
        dc.fill_solid_rect({box.left + 3, box.top + 3, box.right - 3, box.bottom - 3},
                           look::window_text());
    const WidgetFont font = widget_font(*this);
    const int level = dc.save();
    dc.select_font(font.font);
    look::draw_text_line(dc, {side + 4, 0, rect_.width(), rect_.height()}, side + 4, caption_,
                         look::window_text());
    dc.restore(level);
    CPaintObject::Paint(dc);
}

void DialogCheckBox::HandleLButtonDown(int, int, int) {
    // Taking the focus lets Space toggle the same box afterwards.
    SetFocus();
    SetChecked(!checked_);
}

void DialogCheckBox::HandleKeyDown(int key, int repeat, int flags) {
    if (key == keys::kSpace) {
        SetChecked(!checked_);
        return;
    }
    CPaintObject::HandleKeyDown(key, repeat, flags);
}

}  // namespace vl::gui
