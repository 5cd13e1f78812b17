/*
 * Swaps a device context's four text settings and remembers the old ones for Restore. The skin
 * constructor only looks up fonts and category, then delegates.
 */
#include "gui/skin_font_selector.h"

#include "gui/skins/skin_info.h"
#include "gui/skins/skin_manager.h"

namespace vl::gui {

// The old values are taken while the members are initialised, before the body changes colour and
// mode; font and alignment setters return what they replace.
SkinFontSelector::SkinFontSelector(FontCacheList& fonts, const SkinFontInfo& category,
                                   ui::DeviceContext& dc, int text_align)
    : dc_(dc),
      previous_font_(dc.select_font(category.Font(fonts).font())),
      previous_text_colour_(dc.text_colour()),
      previous_background_mode_(dc.background_mode()),
      previous_text_align_(dc.set_text_align(text_align)) {
    dc.set_text_colour(category.colour);
    dc.set_background_mode(ui::BackgroundMode::transparent);
}

SkinFontSelector::SkinFontSelector(SkinInfo& skin, ui::DeviceContext& dc, std::string_view category,
                                   int text_align)
    : SkinFontSelector(skin.manager().fonts(), skin.FindFontCategory(category), dc, text_align) {}

// Selectors nested on one context must be restored innermost first, or an outer setting is
// overwritten.
void SkinFontSelector::Restore() {
    dc_.set_background_mode(previous_background_mode_);
    dc_.set_text_colour(previous_text_colour_);
    dc_.set_text_align(previous_text_align_);
    dc_.select_font(previous_font_);
}

}  // namespace vl::gui
