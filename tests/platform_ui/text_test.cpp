// Fonts found through fontconfig and the face table, measured and drawn by FreeType. Metrics are
// the metric-compatible faces' own numbers (font units scaled to the pixel size, rounded), so
// they are exact; glyph pixels are antialiased and only checked for where they fall.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/device_context.h"
#include "platform/ui/font.h"
#include "platform/ui/font_faces.h"
#include "surface_test_support.h"

namespace {

using namespace vl::ui;

constexpr ColourRef kWhite = 0xFFFFFF;

TEST(FontFaces, WindowsFacesAndGenericFamiliesMapToInstalledMetricTwins) {
    struct Case {
        const char* asked;
        const char* family;
    };
    const Case cases[] = {
        {"Arial", "Liberation Sans"},
        {"arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"System", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Zapf-Chancery", "Z003"},
        {"monospace", "Liberation Mono"},
        {"DejaVu Sans", "DejaVu Sans"},
        {"No Such Face 123", "Liberation Sans"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        const ResolvedFace face = resolve_face(c.asked);
        EXPECT_EQ(face.family, c.family);
        EXPECT_FALSE(face.file.empty());
    }
    EXPECT_TRUE(resolve_face("System").bold);
}

TEST(FontFaces, InstalledFamiliesAreListedOnceEach) {
    const std::vector<std::string> families = installed_font_families();
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());
    for (const char* expected : {"Liberation Sans", "Liberation Serif", "Liberation Mono", "Z003"})
        EXPECT_NE(std::find(families.begin(), families.end(), expected), families.end())
            << expected;
}

TEST(Font, ArialTwelvePixelsHasArialsCellAndAdvances) {
    const auto font = Font::create({"Arial", 12});
    ASSERT_TRUE(font->loaded());
    // Windows ascent 1854 and descent 434 of 2048 units; "M" 1706 and "8" 1139 units wide.
    EXPECT_EQ(font->metrics().ascent, 11);
    EXPECT_EQ(font->metrics().descent, 3);
    EXPECT_EQ(font->metrics().height, 14);
    EXPECT_EQ(font->metrics().internal_leading, 2);
    EXPECT_EQ(font->text_extent("M"), (Size{10, 14}));
    EXPECT_EQ(font->text_extent("8"), (Size{7, 14}));
    EXPECT_EQ(font->text_extent("8M8"), (Size{24, 14}));
    EXPECT_EQ(font->text_extent(""), (Size{0, 14}));
}

TEST(Font, SizesAreKeptToASaneRange) {
    EXPECT_EQ(Font::create({"Arial", -40})->height_pixels(), 1);
    EXPECT_EQ(Font::create({"Arial", 100000})->height_pixels(), 256);
}

struct AlignCase {
    const char* name;
    int align;
    int left;  // expected left of the text cell for x = 60, y = 30
    int top;
};

TEST(TextOut, AlignmentPlacesTheCellAndOpaqueModeFillsIt) {
    const auto font = Font::create({"Arial", 12});
    const int width = font->text_extent("Wire 8").width;
    const AlignCase cases[] = {
        {"left top", text_align::left | text_align::top, 60, 30},
        {"centre top", text_align::centre | text_align::top, 60 - width / 2, 30},
        {"right top", text_align::right | text_align::top, 60 - width, 30},
        {"left bottom", text_align::left | text_align::bottom, 60, 30 - 14},
        {"left baseline", text_align::left | text_align::baseline, 60, 30 - 11},
    };
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(c.name);
        PixelSurface surface = ui_test::white_surface(120, 60);
        DeviceContext dc(surface);
        dc.select_font(font);
        dc.set_text_align(c.align);
        dc.set_background_mode(BackgroundMode::opaque);
        // Ink in the background colour, so the whole cell is one exact colour.
        dc.set_background_colour(rgb(0, 0, 200));
        dc.set_text_colour(rgb(0, 0, 200));
        dc.text_out(60, 30, "Wire 8");
        EXPECT_EQ(ui_test::pixels_not(surface, kWhite),
                  ui_test::rect_pixels(c.left, c.top, c.left + width, c.top + 14));
    }
}

TEST(TextOut, TransparentTextInksOnlyInsideItsCellInTheTextColour) {
    PixelSurface surface = ui_test::white_surface(60, 30);
    DeviceContext dc(surface);
    dc.select_font(Font::create({"Arial", 12}));
    dc.set_background_mode(BackgroundMode::transparent);
    dc.set_text_colour(rgb(200, 0, 0));
    dc.text_out(5, 4, "HH");
    const auto inked = ui_test::pixels_not(surface, kWhite);
    ASSERT_FALSE(inked.empty());
    int darkest_green = 255;
    for (const auto& [x, y] : inked) {
        EXPECT_GE(x, 5);
        EXPECT_LT(x, 5 + dc.text_extent("HH").width);
        // Capitals stand on the baseline (y 4 + 11) and reach about 9 pixels above it.
        EXPECT_GE(y, 4 + 11 - 10);
        EXPECT_LT(y, 4 + 11);
        const ColourRef c = surface.colour_at(x, y);
        EXPECT_GE(red_of(c), 200);
        EXPECT_EQ(green_of(c), blue_of(c));
        darkest_green = std::min<int>(darkest_green, green_of(c));
    }
    // The stems are fully covered somewhere: the text colour itself.
    EXPECT_EQ(darkest_green, 0);
}

TEST(TextOut, WindowsTextBytesAreDrawn) {
    // 0x80 is the euro sign in the project's 8-bit text.
    EXPECT_EQ(code_point_of(0x80), char32_t(0x20AC));
    EXPECT_EQ(code_point_of(0xE9), char32_t(0xE9));
    const auto font = Font::create({"Arial", 12});
    EXPECT_GT(font->text_extent("\x80").width, 0);
}

}  // namespace
