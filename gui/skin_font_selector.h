// Selects a font category's font, colour, a text alignment and a transparent background into a
// device context for the span of a paint, and puts the four back when the painter says so.
// Lives on the stack; the destructor leaves the context alone, Restore does the putting back.
#pragma once

#include <memory>
#include <string_view>

#include "gui/font_cache_list.h"
#include "gui/skin_font_info.h"
#include "platform/ui/device_context.h"

namespace vl::gui {

class SkinInfo;

class SkinFontSelector {
public:
    // The skin's category of that name (its fallback when the skin lacks it), through the
    // fonts the skin's manager shares.
    SkinFontSelector(SkinInfo& skin, ui::DeviceContext& dc, std::string_view category,
                     int text_align);
    SkinFontSelector(FontCacheList& fonts, const SkinFontInfo& category, ui::DeviceContext& dc,
                     int text_align);
    SkinFontSelector(const SkinFontSelector&) = delete;
    SkinFontSelector& operator=(const SkinFontSelector&) = delete;

    // Background mode, text colour, text alignment, then the font.
    void Restore();

private:
    ui::DeviceContext& dc_;
    std::shared_ptr<ui::Font> previous_font_;
    ui::ColourRef previous_text_colour_;
    ui::BackgroundMode previous_background_mode_;
    int previous_text_align_;
};

}  // namespace vl::gui
