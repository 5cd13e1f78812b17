/*
 * Keeps text, colours and style bits in one look object, which also measures and paints them. The
 * setters change that object and invalidate the label; a title notification or a change of the
 * watched parameter ends up in SetText. The skin is asked for anew at opening, measuring and
 * painting, and each of these copes with having none.
 */
#include "gui/panel/text_label.h"

#include "document/generic_parameter.h"
#include "document/notification_codes.h"
#include "gui/skins/skin_info.h"
#include "gui/skins/skin_manager.h"

namespace style = vl::gui::label_style;

CMyTextLabel::CMyTextLabel(std::string text, const Rect& rect, bool transparent) {
    // Derived labels that want the clicks for themselves clear VF_HIT_CHILDREN again in their
    // constructors.
    SetFlags(VF_HIT_CHILDREN | VF_FILL_WIDTH, true);
    if (transparent)
        look_.style |= style::transparent;
    look_.text = std::move(text);
    rect_ = rect;
}

CMyTextLabel::~CMyTextLabel() {
    Close();
}

void CMyTextLabel::SetText(std::string text) {
    look_.text = std::move(text);
    Invalidate();
}

void CMyTextLabel::SetTransparent(bool on) {
    // Touches its own bit alone, so the alignment bits survive. The same holds for centred and
    // right-aligned: setting one does not clear the other.
    look_.style = on ? (look_.style | style::transparent) : (look_.style & ~style::transparent);
    Invalidate();
}

void CMyTextLabel::SetCentred(bool on) {
    look_.style = on ? (look_.style | style::centred) : (look_.style & ~style::centred);
    Invalidate();
}

void CMyTextLabel::SetRightAligned(bool on) {
    look_.style = on ? (look_.style | style::right_aligned) : (look_.style & ~style::right_aligned);
    Invalidate();
}

void CMyTextLabel::SetTextColour(vl::ui::ColourRef colour) {
    look_.text_colour = colour;
    Invalidate();
}

void CMyTextLabel::SetBackColour(vl::ui::ColourRef colour) {
    look_.background_colour = colour;
    Invalidate();
}

void CMyTextLabel::OnNotify(Notifier* sender, int32_t code, intptr_t argument) {
    if (code == NC_TITLE) {
        // The argument carries a pointer to the title's characters, which SetText receives as a
        // string copy; a null one leaves the text as it is.
        if (argument != 0)
            SetText(reinterpret_cast<const char*>(argument));
        return;
    }
    CPaintObject::OnNotify(sender, code, argument);
}

void CMyTextLabel::OnValueChanged() {
    if (generic_parameter* parameter = watcher_.parameter())
        SetText(parameter->get_display_text());
}

void CMyTextLabel::Open() {
    // Happens at opening only, so a category chosen later changes the font but not the colour.
    if (vl::gui::SkinInfo* skin = GetSkin())
        look_.take_category_colour(skin->FindFontCategory(font_category_));
    CPaintObject::Open();
}

vl::ui::Size CMyTextLabel::GetPreferredSize() {
    vl::gui::SkinInfo* skin = GetSkin();
    // Without a skin there are no fonts to measure with, so the base class's size has to do.
    if (skin == nullptr)
        return CPaintObject::GetPreferredSize();
    return look_.preferred_size(skin->manager().fonts(), skin->FindFontCategory(font_category_));
}

void CMyTextLabel::Paint(DC& dc) {
    if (vl::gui::SkinInfo* skin = GetSkin())
        look_.paint(dc, skin->manager().fonts(), skin->FindFontCategory(font_category_),
                    {rect_.width(), rect_.height()});
    CPaintObject::Paint(dc);
}
