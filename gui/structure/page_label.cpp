/*
 * Draws the text and push-button items of a page, using the skin's fonts where there is a skin and
 * a fixed size per character for measuring where there is none. The label asks its function for
 * the text at every measurement and paint and keeps no copy. The button keeps one flag, pushed_,
 * which mouse down sets, mouse up clears and Paint turns into a sunken or raised frame.
 */
#include "gui/structure/page_label.h"

#include "gui/skin_font_selector.h"
#include "gui/skins/skin_info.h"
#include "gui/skins/skin_manager.h"
#include "platform/ui/system_colours.h"

namespace {

constexpr const char* kLabelCategory = "control_label";
constexpr const char* kButtonCategory = "control_edit";
// Without a skin a text is measured at this many pixels per character.
constexpr int kUnskinnedCharWidth = 7;
constexpr int kUnskinnedHeight = 14;

// Counts bytes, so "Help..." measures 7 x 7 = 49 by 14 and a multi-byte character counts more than
// once.
vl::ui::Size unskinned_size(const std::string& text) {
    return {int(text.size()) * kUnskinnedCharWidth, kUnskinnedHeight};
}

}  // namespace

// The function must not be empty, since calling an empty std::function throws.
PageLabel::PageLabel(std::function<std::string()> text, int32_t style, vl::ui::ColourRef colour)
    : text_(std::move(text)) {
    look_.style = style;
    look_.text_colour = colour;
    SetFlags(VF_OWNED, true);
}

PageLabel::~PageLabel() {
    Close();
}

void PageLabel::Open() {
    // The category colour can only be taken once a skin can be found; without one the
    // constructor's colour stays.
    if (vl::gui::SkinInfo* skin = GetSkin())
        look_.take_category_colour(skin->FindFontCategory(kLabelCategory));
    CPaintObject::Open();
}

vl::ui::Size PageLabel::GetPreferredSize() {
    // The text goes into a copy, so look_ holds style and colour only and Look() returns it
    // without the current text. Paint works the same way.
    vl::gui::TextLabelLook look = look_;
    look.text = text_();
    vl::gui::SkinInfo* skin = GetSkin();
    if (skin == nullptr)
        return unskinned_size(look.text);
    return look.preferred_size(skin->manager().fonts(), skin->FindFontCategory(kLabelCategory));
}

void PageLabel::Paint(DC& dc) {
    vl::gui::SkinInfo* skin = GetSkin();
    // Without a skin nothing is drawn, though GetPreferredSize still reserves the space.
    if (skin == nullptr)
        return;
    vl::gui::TextLabelLook look = look_;
    look.text = text_();
    look.paint(dc, skin->manager().fonts(), skin->FindFontCategory(kLabelCategory),
               {rect_.width(), rect_.height()});
    CPaintObject::Paint(dc);
}

PageButton::PageButton(std::string caption, std::function<void()> action)
    : caption_(std::move(caption)), action_(std::move(action)) {
    SetFlags(VF_OWNED | VF_NO_AUTOSCROLL, true);
}

PageButton::~PageButton() {
    Close();
}

vl::ui::Size PageButton::GetPreferredSize() {
    vl::ui::Size text = unskinned_size(caption_);
    if (vl::gui::SkinInfo* skin = GetSkin()) {
        // Text can only be measured through a device context, so a one-pixel surface serves as its
        // target; nothing is drawn on it.
        vl::ui::PixelSurface scratch(1, 1);
        vl::ui::DeviceContext dc(scratch);
        vl::gui::SkinFontSelector font(*skin, dc, kButtonCategory, vl::ui::text_align::left);
        text = dc.text_extent(caption_);
        font.Restore();
    }
    // The margin counts on both sides: an unskinned "Help..." of 49 x 14 asks for 57 x 22.
    return {text.width + 2 * kMarginPixels, text.height + 2 * kMarginPixels};
}

void PageButton::Paint(DC& dc) {
    using vl::ui::SystemColour;
    const Rect b = GetBounds();
    dc.fill_solid_rect(b, vl::ui::system_colour(SystemColour::button_face));
    // Pressing swaps the two edge colours, which makes the frame look sunken.
    const vl::ui::ColourRef light = vl::ui::system_colour(pushed_ ? SystemColour::dark_shadow_3d
                                                                  : SystemColour::button_highlight);
    const vl::ui::ColourRef dark = vl::ui::system_colour(pushed_ ? SystemColour::button_highlight
                                                                 : SystemColour::dark_shadow_3d);
    dc.fill_solid_rect({b.left, b.top, b.right, b.top + 1}, light);
    dc.fill_solid_rect({b.left, b.top, b.left + 1, b.bottom}, light);
    // The dark edges come after the light ones and so own the top right and bottom left corner
    // pixels.
    dc.fill_solid_rect({b.left, b.bottom - 1, b.right, b.bottom}, dark);
    dc.fill_solid_rect({b.right - 1, b.top, b.right, b.bottom}, dark);
    if (vl::gui::SkinInfo* skin = GetSkin()) {
        vl::gui::SkinFontSelector font(*skin, dc, kButtonCategory,
                                       vl::ui::text_align::left | vl::ui::text_align::top);
        dc.set_text_colour(vl::ui::system_colour(SystemColour::button_text));
        const int shift = pushed_ ? 1 : 0;
        const vl::ui::Size text = dc.text_extent(caption_);
        // Left and top alignment make this point the caption's upper left corner. A caption 49
        // wide in a button of 57 starts at x = 4, or at 5 while pushed.
        dc.text_out((b.width() - text.width) / 2 + shift, (b.height() - text.height) / 2 + shift,
                    caption_);
        font.Restore();
    }
    CPaintObject::Paint(dc);
}

// Capturing the mouse brings the release here even when it happens outside the button, so pushed_
// cannot stay set.
void PageButton::HandleLButtonDown(int, int, int) {
    NotifyPressed();
    pushed_ = true;
    SetCapture();
    Invalidate();
}

void PageButton::HandleLButtonUp(int, int x, int y) {
    // Remembered before the flag is cleared, so a release without a press on this button runs no
    // action.
    const bool was_pushed = pushed_;
    pushed_ = false;
    ReleaseMouse();
    Invalidate();
    // The action runs with the button already raised and the mouse released. It must leave the
    // button alive, because NotifyReleased is still called on it.
    if (was_pushed && GetBounds().contains({x, y}) && action_)
        action_();
    NotifyReleased();
}
