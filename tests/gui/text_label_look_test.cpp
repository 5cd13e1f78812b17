// A text label's drawing: background fill, alignment of the text in its bounds, the category
// colour it opens with and its preferred size.
#include <gtest/gtest.h>

#include "gui/text_label_look.h"
#include "tests/platform_ui/surface_test_support.h"

namespace {

using namespace vl;
using namespace vl::gui;

// Labels are painted into small pixel surfaces on a grey ground, and the checks read back which
// pixels changed and in what colour. Grey marks the untouched pixels, so a pixel that is still
// grey counts as not painted. The painting and measuring cases build their own FontCacheList, and
// the category passed with it names the font and its size.
constexpr ui::ColourRef kGrey = 0x808080;

// The leftmost pixel a transparent label inks: where its text starts.
int text_cell_left(int32_t style) {
    FontCacheList fonts;
    const SkinFontInfo category{"control_label", "Arial", 12, 0x7070FF};
    TextLabelLook look;
    look.style = style | label_style::transparent;
    look.text = "Gain";
    look.text_colour = 0x00FFFF;
    ui::PixelSurface surface(80, 20);
    surface.fill(kGrey);
    ui::DeviceContext dc(surface);
    look.paint(dc, fonts, category, {80, 20});
    // Starting at the surface width makes a label without ink return 80, which fails the caller's
    // upper limit.
    int left = 80;
    for (const auto& [x, y] : ui_test::pixels_not(surface, kGrey))
        left = std::min(left, x);
    return left;
}

TEST(TextLabelLook, TextIsPlacedByItsAlignmentBitsCentredWinning) {
    FontCacheList fonts;
    // Measured with the label's own font, so the expected edges follow the glyph widths: right
    // alignment starts at 80 - width, centring at half of that, rounded down.
    const int width = fonts.find("Arial", 12).font()->text_extent("Gain").width;
    // Ink starts at or just after the cell's left edge (the glyph's side bearing).
    const struct {
        int32_t style;
        int cell_left;
    } cases[] = {
        {0, 0},
        {label_style::centred, (80 - width) / 2},
        {label_style::right_aligned, 80 - width},
        {label_style::centred | label_style::right_aligned, (80 - width) / 2},
    };
    for (const auto& c : cases) {
        const int left = text_cell_left(c.style);
        EXPECT_GE(left, c.cell_left) << c.style;
        EXPECT_LE(left, c.cell_left + 1) << c.style;
    }
}

TEST(TextLabelLook, OpaqueLabelFillsItsBoundsAndPutsTheContextBack) {
    FontCacheList fonts;
    const SkinFontInfo category{"control_label", "Arial", 12, 0x7070FF};
    TextLabelLook look;
    look.text = "";
    look.background_colour = 0xFF0000;
    ui::PixelSurface surface(30, 20);
    surface.fill(kGrey);
    ui::DeviceContext dc(surface);
    // Neither colour is the label's own, so one left behind by paint shows up in the checks below.
    dc.set_background_colour(0x123456);
    dc.set_text_colour(0x111111);
    // The bounds are smaller than the 30 by 20 surface, so a fill running past them would show in
    // columns 25 to 29 or rows 16 to 19.
    look.paint(dc, fonts, category, {25, 16});
    EXPECT_EQ(ui_test::pixels_not(surface, kGrey), ui_test::rect_pixels(0, 0, 25, 16));
    EXPECT_EQ(surface.colour_at(3, 3), ui::ColourRef(0xFF0000));
    EXPECT_EQ(dc.background_colour(), ui::ColourRef(0x123456));
    EXPECT_EQ(dc.text_colour(), ui::ColourRef(0x111111));
    EXPECT_EQ(dc.background_mode(), ui::BackgroundMode::opaque);
}

TEST(TextLabelLook, OpensWithTheCategoryColourOnlyWhileStillWhite) {
    const SkinFontInfo coloured{"control_label", "Arial", 12, 0x7070FF};
    TextLabelLook fresh;
    fresh.take_category_colour(coloured);
    EXPECT_EQ(fresh.text_colour, ui::ColourRef(0x7070FF));
    TextLabelLook chosen;
    chosen.text_colour = 0x00FF00;
    chosen.take_category_colour(coloured);
    EXPECT_EQ(chosen.text_colour, ui::ColourRef(0x00FF00));
    TextLabelLook on_fallback;
    on_fallback.take_category_colour(fallback_font_category());
    EXPECT_EQ(on_fallback.text_colour, ui::ColourRef(0xFFFFFF));
}

TEST(TextLabelLook, EmptyLabelMeasuresOneSpace) {
    FontCacheList fonts;
    const SkinFontInfo category{"control_label", "Arial", 12, 0x7070FF};
    TextLabelLook look;
    // Arial's space is 569 of 2048 units: 3 pixels at 12.
    EXPECT_EQ(look.preferred_size(fonts, category), (ui::Size{3, 14}));
    look.text = "M8";
    // The height stays 14 as for the empty label; the width alone follows the text.
    EXPECT_EQ(look.preferred_size(fonts, category), (ui::Size{17, 14}));
}

}  // namespace
