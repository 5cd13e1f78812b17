// How a panel text label draws itself: one line in a skin font category, left-aligned, centred
// or right-aligned, on a filled or transparent background. The label visuals keep one of these
// and paint through it.
#pragma once

#include <cstdint>
#include <string>

#include "gui/font_cache_list.h"
#include "gui/skin_font_info.h"
#include "platform/ui/device_context.h"

namespace vl::gui {

namespace label_style {
constexpr int32_t transparent = 1;
constexpr int32_t disabled_mark = 2;
constexpr int32_t centred = 8;
constexpr int32_t right_aligned = 0x10;
}  // namespace label_style

// White is the "not chosen yet" text colour: a label that still has it when it opens takes its
// category's colour.
inline constexpr ui::ColourRef kUnchosenLabelColour = 0xFFFFFF;

struct TextLabelLook {
    int32_t style = 0;
    std::string text;
    ui::ColourRef text_colour = kUnchosenLabelColour;
    ui::ColourRef background_colour = 0xFF0000;

    // The colour the label opens with.
    void take_category_colour(const SkinFontInfo& category);
    // Text, background and alignment as the label draws them in its bounds (at the origin).
    void paint(ui::DeviceContext& dc, FontCacheList& fonts, const SkinFontInfo& category,
               ui::Size bounds) const;
    // The text's extent in the category's font; an empty text measures one space.
    ui::Size preferred_size(FontCacheList& fonts, const SkinFontInfo& category) const;
};

}  // namespace vl::gui
