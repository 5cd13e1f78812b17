/*
 * Draws a one-line label through a device context and measures it with the same category font, so
 * that size and drawing agree. The category colour replaces only the unchosen one and has to be
 * taken before painting, which uses text_colour as it stands.
 */
#include "gui/text_label_look.h"

#include "gui/skin_font_selector.h"

namespace vl::gui {

void TextLabelLook::take_category_colour(const SkinFontInfo& category) {
    if (text_colour == kUnchosenLabelColour)
        text_colour = category.colour;
}

void TextLabelLook::paint(ui::DeviceContext& dc, FontCacheList& fonts, const SkinFontInfo& category,
                          ui::Size bounds) const {
    SkinFontSelector selector(fonts, category, dc, ui::text_align::left | ui::text_align::top);
    const ui::ColourRef previous_background = dc.set_background_colour(background_colour);
    dc.set_text_colour(text_colour);
    if ((style & label_style::transparent) == 0) {
        dc.fill_solid_rect({0, 0, bounds.width, bounds.height}, background_colour);
        dc.set_background_mode(ui::BackgroundMode::opaque);
    } else {
        dc.set_background_mode(ui::BackgroundMode::transparent);
    }
    const int text_width = dc.text_extent(text).width;
    int x = 0;
    // Centring wins when both alignment bits are set. In bounds 100 wide, a 40 wide text starts at
    // 30 centred or 60 right-aligned; a wider text gets a negative x.
    if (style & label_style::centred)
        x = (bounds.width - text_width) / 2;
    else if (style & label_style::right_aligned)
        x = bounds.width - text_width;
    dc.text_out(x, 0, text);
    dc.set_background_colour(previous_background);
    selector.Restore();
}

ui::Size TextLabelLook::preferred_size(FontCacheList& fonts, const SkinFontInfo& category) const {
    const FontCache& font = category.Font(fonts);
    return font.font()->text_extent(text.empty() ? std::string_view(" ") : std::string_view(text));
}

}  // namespace vl::gui
