/*
 * Turns mouse and space-bar input into a momentary 1 or 0. Press and Release carry both kinds of
 * input to Write, which hands the value to its targets, while mouse_held_ and space_held_ remember
 * which input still has a release to come. pushed_look_ is kept apart from the value, because
 * dragging off the button changes the picture but not what was written.
 */
#include "gui/widgets/my_button.h"

#include "document/generic_parameter.h"
#include "gui/widgets/virtual_keys.h"
#include "gui/widgets/widget_look.h"

namespace look = vl::gui::widget_look;
namespace keys = vl::gui::keys;

CMyButton::CMyButton(std::string caption, const Rect& rect, control_mapper_bmc* mapper)
    : caption_(std::move(caption)), mapper_(mapper) {
    rect_ = rect;
    SetFlags(VF_TOOLTIP_FROM_PARENT | VF_TOOLTIP | VF_MENU_FROM_PARENT | VF_CENTRE, true);
}

CMyButton::~CMyButton() {
    // The window goes before the mapper it could still write to.
    Close();
}

bool CMyButton::GetControl(int index, std::string& name, generic_control*& control) {
    if (index != 0)
        return false;
    name = "Position";
    // The caller gets a pointer into this object, not a copy, so it must not be used once the
    // button is gone.
    control = static_cast<control_float_normalised*>(this);
    return true;
}

vl::ui::Size CMyButton::GetPreferredSize() {
    if (caption_.empty())
        return {20, 15};
    const vl::gui::WidgetFont font = Font();
    const Size extent = font.font->text_extent(caption_);
    return {extent.width + 8, extent.height + 4};
}

// Sends one value to the bound parameter, then to the mapper, then to the button's own float
// control. The first two are optional; the last is set even when both are absent.
void CMyButton::Write(float value) {
    if (generic_parameter* bound = parameter())
        bound->set_normalised(value);
    if (mapper_ != nullptr)
        mapper_->on_control_value(value);
    set_value(value);
}

void CMyButton::Press() {
    Write(1.0f);
    pushed_look_ = true;
    Repaint();
}

void CMyButton::Release() {
    Write(0.0f);
    pushed_look_ = false;
    Repaint();
}

void CMyButton::OnWidgetMouse(vl::gui::MouseMessage message, int, Point point, int) {
    switch (message) {
        case vl::gui::MouseMessage::press:
            mouse_held_ = true;
            Press();
            CaptureWidget();
            SetFocus();
            break;
        case vl::gui::MouseMessage::move:
            if (mouse_held_) {
                // The pushed look follows the pointer while held; the value stays 1.
                const bool inside = GetBounds().contains(point);
                if (inside != pushed_look_) {
                    pushed_look_ = inside;
                    Repaint();
                }
            }
            break;
        case vl::gui::MouseMessage::release:
            if (!mouse_held_)
                break;
            mouse_held_ = false;
            ReleaseWidgetCapture();
            // The 0 is written wherever the pointer is, so dragging off before letting go does not
            // cancel the press.
            Release();
            break;
        default:
            break;
    }
}

void CMyButton::SetFocus() {
    // Read before the base call, which can change the answer. Pressing a button that already has
    // the focus sends no new notification.
    const bool had_focus = HasWindowFocus();
    WidgetWindow::SetFocus();
    if (!had_focus)
        NotifyPressed();
}

void CMyButton::OnWidgetKey(vl::gui::KeyMessage message, int key, int, int) {
    switch (message) {
        case vl::gui::KeyMessage::down:
            // A held space bar repeats the press with every repeated key-down.
            if (key == keys::kSpace) {
                space_held_ = true;
                Press();
            }
            break;
        case vl::gui::KeyMessage::up:
            // A key-up whose key-down went to another window finds space_held_ false and writes no
            // 0.
            if (key == keys::kSpace && space_held_) {
                space_held_ = false;
                Release();
            }
            break;
        case vl::gui::KeyMessage::character:
            MoveFocus(key);
            break;
    }
}

void CMyButton::OnWidgetFocusLost() {
    // A space bar still down when the focus leaves ends the press.
    if (space_held_) {
        // With the flag cleared, a key-up that still arrives later does not release a second time.
        space_held_ = false;
        Release();
    }
}

void CMyButton::PaintWidget(DC& dc, const Rect& client) {
    dc.fill_solid_rect(client, look::face());
    look::draw_button_edge(dc, client, pushed_look_);
    const vl::gui::WidgetFont font = Font();
    const int level = dc.save();
    dc.select_font(font.font);
    const Rect text_area = pushed_look_ ? client.offset(1, 1) : client;
    look::draw_centred_text(dc, text_area, caption_,
                            IsEnabled() ? look::window_text() : look::grey_text());
    dc.restore(level);
    // The size test leaves room for the 3-pixel inset on both sides: a client 9 wide gives a
    // rectangle 3 wide.
    if (HasWindowFocus() && client.width() > 8 && client.height() > 8)
        dc.draw_focus_rect({client.left + 3, client.top + 3, client.right - 3, client.bottom - 3});
}
