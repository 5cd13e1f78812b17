// A skin's global description: categories, face matching against the installed families,
// sizes, colours, quotes and comments.
#include <gtest/gtest.h>

#include "gui/skins/font_categories.h"

namespace {

using namespace vl::gui;

// Short skin texts are parsed against this fixed list of families, so the faces found do not
// depend on the fonts of the machine. Each FONT_CATEGORY line opens an entry with default values,
// and the settings after it change that latest entry until the next one opens. The results come
// back in the order of the text. The last test checks global_tokens by itself, the splitting of a
// line into words.
const std::vector<std::string> kInstalled = {"Arial", "DejaVu Sans", "Liberation Sans",
                                             "Times New Roman"};

TEST(FontCategories, CategoriesWithTheirDefaultsAndSettings) {
    const auto categories = read_font_categories(
        "FONT_CATEGORY Control_Label\r\n"
        "font-size 14\n"
        "font-color #FF0000\n"
        "FONT_CATEGORY tty\n"
        "font-family courier \"dejavu sans\"\n"
        "font-color 255\n",
        kInstalled);
    ASSERT_EQ(categories.size(), 2u);
    // The name is stored in lower case, and the carriage return before the line feed does not
    // become part of it.
    EXPECT_EQ(categories[0].category, "control_label");
    EXPECT_EQ(categories[0].face, "Arial");
    EXPECT_EQ(categories[0].size, 14);
    EXPECT_EQ(categories[0].colour, 0xFF0000u);  // drawn as blue
    EXPECT_EQ(categories[1].category, "tty");
    // "courier" matches no installed family and is passed over; "dejavu sans" matches regardless
    // of case and is returned in the installed spelling.
    EXPECT_EQ(categories[1].face, "DejaVu Sans");
    EXPECT_EQ(categories[1].size, 12);
    EXPECT_EQ(categories[1].colour, 255u);  // red
}

TEST(FontCategories, NewCategoryDefaults) {
    const auto categories = read_font_categories("FONT_CATEGORY plug", kInstalled);
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories[0].face, "Arial");
    EXPECT_EQ(categories[0].size, 12);
    EXPECT_EQ(categories[0].colour, 0x7070FFu);
}

TEST(FontCategories, FirstInstalledFaceWinsAsThePlatformWritesIt) {
    const auto categories = read_font_categories(
        "FONT_CATEGORY a\nfont-family 'Not Here Sans' arial times\n"
        "FONT_CATEGORY b\nfont-family nothing installed\n",
        kInstalled);
    ASSERT_EQ(categories.size(), 2u);
    // The quoted name counts as one family and is not installed, so arial, the next in the list,
    // is taken.
    EXPECT_EQ(categories[0].face, "Arial");
    EXPECT_EQ(categories[1].face, "Arial");  // unchanged default
}

TEST(FontCategories, CommentsKeysBeforeTheFirstCategoryAndMissingValuesChangeNothing) {
    const auto categories = read_font_categories(
        "font-size 30\n"
        "; FONT_CATEGORY hidden\n"
        "FONT_CATEGORY tabbox ; a comment\n"
        "font-size\n"
        ";font-size 40\n"
        "Font-Size 50\n"
        "font-size 9 ; small\n",
        kInstalled);
    // The size before the first category has no entry to change and creates none, and the
    // commented-out category opens none.
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories[0].category, "tabbox");
    EXPECT_EQ(categories[0].size, 9);
}

TEST(FontCategories, NumbersReadAsFarAsTheyAreNumeric) {
    const auto categories = read_font_categories(
        "FONT_CATEGORY a\nfont-size 11px\nfont-color #00ff00zz\n"
        "FONT_CATEGORY b\nfont-size big\nfont-color #FFFFFFFFFF\n",
        kInstalled);
    ASSERT_EQ(categories.size(), 2u);
    // Reading stops at the first character that does not fit: "11px" gives 11 and "#00ff00zz"
    // gives 0x00FF00.
    EXPECT_EQ(categories[0].size, 11);
    EXPECT_EQ(categories[0].colour, 0x00FF00u);
    // A value without digits gives 0 and not the default 12; ten hex digits do not fit 32 bits and
    // end as 0xFFFFFFFF.
    EXPECT_EQ(categories[1].size, 0);
    EXPECT_EQ(categories[1].colour, 0xFFFFFFFFu);
}

TEST(FontCategories, Tokens) {
    using V = std::vector<std::string>;
    EXPECT_EQ(global_tokens("  a  b,c "), (V{"a", "b", "c"}));
    EXPECT_EQ(global_tokens("font-family \"Times New Roman\", arial"),
              (V{"font-family", "Times New Roman", "arial"}));
    EXPECT_EQ(global_tokens("x 'open quote to the end"), (V{"x", "open quote to the end"}));
    // The second quote ends the quoted part but stays in the token because c follows it directly;
    // the next blank then separates d.
    EXPECT_EQ(global_tokens("x \"a b\"c d"), (V{"x", "a b\"c", "d"}));
    EXPECT_EQ(global_tokens("x ;y"), (V{"x"}));
    // Neighbouring separators produce no empty token.
    EXPECT_EQ(global_tokens("x,,y"), (V{"x", "y"}));
    EXPECT_EQ(global_tokens(""), V{});
}

}  // namespace
