// One font category of a skin: the face, character height in pixels and colour that a kind of
// panel text ("control_label", "tty", ...) is drawn with.
#pragma once

#include <string>

#include "gui/font_cache_list.h"
#include "platform/ui/colour.h"
#include "platform/ui/geometry.h"

namespace vl::gui {

struct SkinFontInfo {
    std::string category;
    std::string face;
    int size = 12;
    ui::ColourRef colour = 0xFFFFFF;

    // The shared font for this category's face and size.
    const FontCache& Font(FontCacheList& fonts) const { return fonts.find(face, size); }
    // Average width and height of that font.
    ui::Size AverageCharSize(FontCacheList& fonts) const;
};

// The category a skin answers for names it lacks: "System", 12 pixels, white.
const SkinFontInfo& fallback_font_category();

}  // namespace vl::gui
