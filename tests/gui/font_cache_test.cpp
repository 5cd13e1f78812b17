// The skins' shared fonts: generic family names, the average character size, the eleven-font
// cache, the fallback category and the selector that puts a context back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/font_cache.h"
#include "gui/font_cache_list.h"
#include "gui/skin_font_info.h"
#include "gui/skin_font_selector.h"
#include "platform/ui/pixel_surface.h"

namespace {

using namespace vl;
using namespace vl::gui;

// Fonts are built alone, through a list and through a skin category, and each layer's answer is
// checked. FontCache turns the requested family into the face really used and measures it.
// FontCacheList owns such fonts, newest first, and lends out references that end when an entry is
// pushed out. SkinFontInfo gets its font from a list passed to it, and SkinFontSelector puts that
// font into a device context until Restore() is called.
TEST(FontCache, GenericFamiliesAreReplacedWithTheirPitchAndFamily) {
    struct Case {
        const char* asked;
        const char* used;
        int pitch_and_family;
    };
    // The last two rows pass through unchanged with 0: "Serif" is not taken for "serif", so the
    // lookup depends on case.
    const Case cases[] = {
        {"serif", "Times New Roman", 16},
        {"sans-serif", "Arial", 32},
        {"cursive", "Zapf-Chancery", 64},
        {"fantasy", "Western", 80},
        {"monospace", "Courier New", 48},
        {"Serif", "Serif", 0},
        {"Arial", "Arial", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        const FontCache font(c.asked, 12);
        EXPECT_EQ(font.face(), c.asked);
        EXPECT_EQ(font.face_used(), c.used);
        EXPECT_EQ(font.pitch_and_family(), c.pitch_and_family);
    }
}

TEST(FontCache, AverageSizeIsTheMeanOfEightAndEm) {
    // Arial 12 px: "8" 7 x 14, "M" 10 x 14.
    const FontCache arial("Arial", 12);
    // Integer division drops the half: 17 / 2 gives 8.
    EXPECT_EQ(arial.average_char_width(), (7 + 10) / 2);
    EXPECT_EQ(arial.average_char_height(), 14);
    const FontCache sans("sans-serif", 12);
    EXPECT_EQ(sans.average_char_width(), 8);
}

TEST(FontCache, LongFaceNamesAreCutToWhatThePlatformKeeps) {
    const std::string long_face(40, 'x');
    const FontCache font(long_face, 12);
    EXPECT_EQ(font.face(), long_face);
    // Only the face used is cut, from 40 letters to 31; face() still returns the name as it was
    // asked for.
    EXPECT_EQ(font.face_used(), std::string(31, 'x'));
}

TEST(FontCacheList, TwelfthPairDeletesTheFirstAndHitsKeepTheOrder) {
    FontCacheList fonts;
    // Sizes 8 to 18 make eleven entries and fill the list; each new one goes to the front, which
    // leaves size 8 at the back.
    for (int size = 8; size < 19; ++size)
        fonts.find("Arial", size);
    EXPECT_EQ(fonts.size(), 11u);
    const FontCache* first = &fonts.find("Arial", 8);
    EXPECT_EQ(fonts.fonts().back().get(), first);  // a hit does not move it
    EXPECT_EQ(fonts.size(), 11u);
    // Size 30 is the twelfth pair, so the back entry goes: size 8, although it was the last one
    // looked up. From here on the pointer first dangles and must not be used.
    fonts.find("Arial", 30);
    EXPECT_EQ(fonts.size(), 11u);
    EXPECT_EQ(fonts.fonts().front()->size(), 30);
    EXPECT_EQ(fonts.fonts().back()->size(), 9);
    // Face names compare exactly.
    fonts.find("arial", 30);
    EXPECT_EQ(fonts.fonts().front()->face(), "arial");
}

TEST(SkinFontInfo, FallbackCategoryIsWhiteSystemTwelve) {
    const SkinFontInfo& fallback = fallback_font_category();
    EXPECT_EQ(fallback.category, "");
    EXPECT_EQ(fallback.face, "System");
    EXPECT_EQ(fallback.size, 12);
    EXPECT_EQ(fallback.colour, ui::ColourRef(0xFFFFFF));
    FontCacheList fonts;
    const SkinFontInfo label{"control_label", "Arial", 12, 0x7070FF};
    EXPECT_EQ(label.AverageCharSize(fonts), (ui::Size{8, 14}));
    // Comparing addresses shows that the category hands out the list's own entry and not a second
    // font.
    EXPECT_EQ(&label.Font(fonts), &fonts.find("Arial", 12));
}

TEST(SkinFontSelector, SelectsTheCategoryAndRestoresTheFourValues) {
    // The context starts with four values that all differ from those the selector sets, so a value
    // that was not changed or not put back would be noticed.
    ui::PixelSurface surface(10, 10);
    ui::DeviceContext dc(surface);
    const auto before_font = ui::Font::create({"Courier New", 10});
    dc.select_font(before_font);
    dc.set_text_colour(0x010203);
    dc.set_background_mode(ui::BackgroundMode::opaque);
    dc.set_text_align(ui::text_align::right);
    FontCacheList fonts;
    const SkinFontInfo category{"tty", "Arial", 11, 0x00FF00};
    SkinFontSelector selector(fonts, category, dc, ui::text_align::centre);
    EXPECT_EQ(dc.font(), fonts.find("Arial", 11).font());
    EXPECT_EQ(dc.text_colour(), ui::ColourRef(0x00FF00));
    EXPECT_EQ(dc.background_mode(), ui::BackgroundMode::transparent);
    EXPECT_EQ(dc.text_align(), ui::text_align::centre);
    selector.Restore();
    EXPECT_EQ(dc.font(), before_font);
    EXPECT_EQ(dc.text_colour(), ui::ColourRef(0x010203));
    EXPECT_EQ(dc.background_mode(), ui::BackgroundMode::opaque);
    EXPECT_EQ(dc.text_align(), ui::text_align::right);
}

}  // namespace
