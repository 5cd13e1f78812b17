/*
 * Looks fonts up linearly and evicts by age of creation, not by last use.
 */
#include "gui/font_cache_list.h"

#include <string>

namespace vl::gui {

const FontCache& FontCacheList::find(std::string_view face, int size) {
    for (const auto& font : fonts_)
        if (font->face() == face && font->size() == size)
            return *font;
    // Evicting deletes the font, so references returned for it earlier dangle.
    if (fonts_.size() > kFontsKeptBeforeAdding)
        fonts_.pop_back();
    fonts_.push_front(std::make_unique<FontCache>(std::string(face), size));
    return *fonts_.front();
}

}  // namespace vl::gui
