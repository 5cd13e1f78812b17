/*
 * Gives a category's average character size from the shared font cache, and holds one static
 * fallback category whose reference stays valid after the call.
 */
#include "gui/skin_font_info.h"

namespace vl::gui {

ui::Size SkinFontInfo::AverageCharSize(FontCacheList& fonts) const {
    const FontCache& font = Font(fonts);
    return {font.average_char_width(), font.average_char_height()};
}

const SkinFontInfo& fallback_font_category() {
    static const SkinFontInfo fallback{"", "System", 12, 0xFFFFFF};
    return fallback;
}

}  // namespace vl::gui
