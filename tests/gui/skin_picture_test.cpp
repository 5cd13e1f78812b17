// Skin pictures drawn with the skins' integer blend and tint arithmetic over known backgrounds,
// checked pixel by pixel, with source rectangles kept inside the picture.
#include <gtest/gtest.h>

#include "gui/skins/skin_picture.h"
#include "platform/message_sink.h"

namespace {

using namespace vl;
using namespace vl::gui;

ui::PixelSurface filled(int w, int h, ui::ColourRef colour) {
    ui::PixelSurface s(w, h);
    s.fill(colour);
    return s;
}

// A word holds the background's share in its low byte, then red, green and blue. Each colour is
// already scaled by 256 minus that share and truncated, so drawing only has to add the scaled
// background.
TEST(SkinPicture, BlendWordsArePremultipliedByTheOpacity) {
    // 256 - 64 = 192: 200 -> 150, 100 -> 75, 50 -> 37.
    EXPECT_EQ(blend_word(ui::rgb(200, 100, 50), 64),
              uint32_t(64) | (150u << 8) | (75u << 16) | (37u << 24));
    // A share of 0 multiplies by 256 / 256, so full white survives as 255 instead of dropping to
    // 254.
    EXPECT_EQ(blend_word(ui::rgb(255, 255, 255), 0), 0xFFFFFF00u);
    EXPECT_EQ(blend_word(ui::rgb(255, 255, 255), 128),
              128u | (127u << 8) | (127u << 16) | (127u << 24));
}

// The mask's red is the share of the background that stays: 0 copies the picture, 128 mixes the
// two and 255 leaves the panel alone. The first mask pixel has green and blue at 255, so reading
// either of those channels would make it transparent and fail the test.
TEST(SkinPicture, MaskedPictureBlendsByTheMasksRed) {
    const ui::PixelSurface picture = filled(3, 1, ui::rgb(200, 100, 50));
    ui::PixelSurface mask(3, 1);
    mask.set_colour(0, 0, ui::rgb(0, 255, 255));
    mask.set_colour(1, 0, ui::rgb(128, 0, 0));
    mask.set_colour(2, 0, ui::rgb(255, 0, 0));
    const SkinPicture skin = SkinPicture::with_mask(picture, mask);
    EXPECT_TRUE(skin.real_transparency());
    ui::PixelSurface panel = filled(5, 3, ui::rgb(40, 80, 120));
    ui::DeviceContext dc(panel);
    skin.Draw(dc, 1, 1, 3, 1, 0, 0);
    EXPECT_EQ(panel.colour_at(1, 1), ui::rgb(200, 100, 50));
    // (100 + 40 * 128 / 256, 50 + 80 * 128 / 256, 25 + 120 * 128 / 256)
    EXPECT_EQ(panel.colour_at(2, 1), ui::rgb(120, 90, 85));
    // Fully masked pixels must keep the background exactly; scaling it like the others would give
    // 40 * 255 / 256, which truncates to 39.
    EXPECT_EQ(panel.colour_at(3, 1), ui::rgb(40, 80, 120));
    EXPECT_EQ(panel.colour_at(0, 1), ui::rgb(40, 80, 120));
    EXPECT_EQ(panel.colour_at(1, 0), ui::rgb(40, 80, 120));
}

// Picture and background are truncated separately: 255 * 128 / 256 gives 127 for each, so white
// over white comes to 254, not 255.
TEST(SkinPicture, HalfTransparentWhiteGivesTheSkinsOwnRounding) {
    const ui::PixelSurface picture = filled(1, 1, 0xFFFFFF);
    const SkinPicture skin = SkinPicture::with_mask(picture, filled(1, 1, ui::rgb(128, 0, 0)));
    ui::PixelSurface black = filled(1, 1, 0);
    ui::DeviceContext on_black(black);
    skin.Draw(on_black, 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(black.colour_at(0, 0), ui::rgb(127, 127, 127));
    ui::PixelSurface white = filled(1, 1, 0xFFFFFF);
    ui::DeviceContext on_white(white);
    skin.Draw(on_white, 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(white.colour_at(0, 0), ui::rgb(254, 254, 254));
}

// Magenta fills every pixel but (1, 1). The pixels of the key colour leave the panel as it was,
// and the remaining one is copied without any blending loss.
TEST(SkinPicture, ColourKeyMakesTheKeyColourTransparent) {
    ui::PixelSurface picture = filled(2, 2, ui::rgb(255, 0, 255));
    picture.set_colour(1, 1, ui::rgb(9, 8, 7));
    const SkinPicture skin = SkinPicture::colour_keyed(picture, 0, 0);
    ui::PixelSurface panel = filled(2, 2, ui::rgb(1, 2, 3));
    ui::DeviceContext dc(panel);
    skin.Draw(dc, 0, 0, 2, 2, 0, 0);
    EXPECT_EQ(panel.colour_at(0, 0), ui::rgb(1, 2, 3));
    EXPECT_EQ(panel.colour_at(1, 0), ui::rgb(1, 2, 3));
    EXPECT_EQ(panel.colour_at(1, 1), ui::rgb(9, 8, 7));
}

// A tint map keeps one opacity byte per pixel, the mean of its three channels, and takes its
// colour only when drawn. Here 255 must give pure red, although (255 * 255) >> 8 would be 254, and
// 0 must leave the blue untouched.
TEST(SkinPicture, TintMapPaintsTheColourThroughItsOpacity) {
    ui::PixelSurface picture(3, 1);
    picture.set_colour(0, 0, 0xFFFFFF);
    picture.set_colour(1, 0, 0);
    picture.set_colour(2, 0, ui::rgb(30, 60, 90));  // (30 + 60 + 90) / 3 = 60
    const SkinPicture tint = SkinPicture::tint_map(picture);
    ASSERT_TRUE(tint.is_tint_map());
    EXPECT_EQ(std::vector<uint8_t>(tint.tint().begin(), tint.tint().end()),
              (std::vector<uint8_t>{255, 0, 60}));
    ui::PixelSurface panel = filled(3, 1, ui::rgb(0, 0, 255));
    ui::DeviceContext dc(panel);
    tint.DrawTinted(dc, 0, 0, 3, 1, 0, 0, ui::rgb(255, 0, 0));
    EXPECT_EQ(panel.colour_at(0, 0), ui::rgb(255, 0, 0));
    EXPECT_EQ(panel.colour_at(1, 0), ui::rgb(0, 0, 255));
    // ((60 * 255) >> 8, 0, (196 * 255) >> 8)
    EXPECT_EQ(panel.colour_at(2, 0), ui::rgb(59, 0, 195));
}

TEST(SkinPicture, SourceRectanglesStayInsideThePicture) {
    ui::PixelSurface picture(3, 2);
    // Every pixel gets its own red value, 10 to 12 above and 20 to 22 below, so a copy shifted by
    // one column or row cannot pass.
    for (int x = 0; x < 3; ++x) {
        picture.set_colour(x, 0, ui::rgb(uint8_t(10 + x), 0, 0));
        picture.set_colour(x, 1, ui::rgb(uint8_t(20 + x), 0, 0));
    }
    const SkinPicture skin = SkinPicture::opaque(picture);
    ui::PixelSurface panel = filled(10, 6, 0xFFFFFF);
    ui::DeviceContext dc(panel);
    // Asks for 5 x 4 starting one pixel left of and one above the picture (a bar graph at
    // value 0 asks for rows past its frames in the same way).
    skin.Draw(dc, 2, 1, 5, 4, -1, -1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            ui::ColourRef expected = 0xFFFFFF;
            // Cutting the source at its left and top edges must move the destination by the same
            // amount: source (0, 0) lands on (2 + 1, 1 + 1) = (3, 2). The 3 x 2 picture then ends
            // before column 6 and row 4, though the request reached column 7 and row 5.
            if (x >= 3 && x < 6 && y >= 2 && y < 4)
                expected = picture.colour_at(x - 3, y - 2);
            EXPECT_EQ(panel.colour_at(x, y), expected) << x << "," << y;
        }
}

TEST(SkinPicture, DrawingKeepsToTheClipBoxUnderAnOrigin) {
    const SkinPicture skin = SkinPicture::opaque(filled(4, 4, ui::rgb(0, 0, 0)));
    ui::PixelSurface panel = filled(8, 8, 0xFFFFFF);
    ui::DeviceContext dc(panel);
    dc.set_viewport_origin({2, 2});
    // The clip box is given in the shifted coordinates, so the origin has to be set first: {1, 1,
    // 3, 8} becomes columns 3 to 4 and rows 3 to 9 of the panel. The picture covers 2 to 5 both
    // ways, which leaves columns 3 to 4 and rows 3 to 5.
    dc.intersect_clip_rect({1, 1, 3, 8});
    skin.Draw(dc, 0, 0, 4, 4, 0, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool drawn = x >= 3 && x < 5 && y >= 3 && y < 6;
            EXPECT_EQ(panel.colour_at(x, y), drawn ? 0u : 0xFFFFFFu) << x << "," << y;
        }
}

TEST(SkinPicture, ArchivedWordsWithoutTransparencyAreOpaque) {
    // With transparency off the low bytes 200 and 0xFF are ignored. The colours stay as scaled, so
    // the first pixel is drawn as (2, 4, 6) with no white added, and the second as black.
    const std::vector<uint32_t> words = {blend_word(ui::rgb(10, 20, 30), 200), 0xFF};
    const SkinPicture skin = SkinPicture::from_words(2, 1, words, false);
    EXPECT_FALSE(skin.real_transparency());
    ui::PixelSurface panel = filled(2, 1, 0xFFFFFF);
    ui::DeviceContext dc(panel);
    skin.Draw(dc, 0, 0, 2, 1, 0, 0);
    EXPECT_EQ(panel.colour_at(0, 0), ui::ColourRef(words[0] >> 8));
    EXPECT_EQ(panel.colour_at(1, 0), ui::ColourRef(0));
    // Four pixels need four words, so two words give an empty picture.
    EXPECT_TRUE(SkinPicture::from_words(2, 2, words, true).empty());
    // The product of -1 and -2 matches the two words, so comparing the count alone would accept
    // this; negative sides must be refused on their own.
    EXPECT_TRUE(SkinPicture::from_words(-1, -2, words, true).empty());
}

TEST(SkinPicture, AnEmptyPictureDrawsNothingAndReportsOnce) {
    MessageSink::instance().set_echo(false);
    // The sink is shared by the whole process, so messages left by earlier tests would spoil the
    // count below.
    MessageSink::instance().clear();
    const SkinPicture empty;
    ui::PixelSurface panel = filled(2, 2, 0xFFFFFF);
    ui::DeviceContext dc(panel);
    empty.Draw(dc, 0, 0, 2, 2, 0, 0);
    empty.Draw(dc, 0, 0, 2, 2, 0, 0);
    empty.DrawTinted(dc, 0, 0, 2, 2, 0, 0, 0);
    EXPECT_EQ(MessageSink::instance().count(), 1u);
    EXPECT_EQ(MessageSink::instance().last(), "ERROR: trying to draw non initialised bmp");
    EXPECT_EQ(panel.colour_at(1, 1), ui::ColourRef(0xFFFFFF));
}

}  // namespace
