// Skin picture descriptions: keys, tokens, comments, missing values and the frame geometry they
// give a picture.
#include <gtest/gtest.h>

#include "gui/skins/picture_description.h"

namespace {

using namespace vl;
using namespace vl::gui;

// Feeds short description texts to read_picture_description and compares the geometry, the
// transparent pixel, the described flag and the skipped lines that come back. Some tests pass in a
// start geometry, because the reader overwrites only what a usable line names and the start value
// then shows through. Splitting a line is checked on its own with description_tokens. Fitting
// frames is a second step after reading: fit_frames takes the described flag and the picture's
// size and works out the last frame's index.
TEST(PictureDescription, DefaultsOfANewPicture) {
    const PictureDescription d = read_picture_description("");
    EXPECT_EQ(d.geometry.segment_count, 5);
    EXPECT_EQ(d.geometry.response_code, 0);
    EXPECT_EQ(d.geometry.second_range, 50);
    EXPECT_EQ(d.geometry.first_range, 0);
    EXPECT_EQ(d.geometry.handle_rect, (ui::Rect{0, 0, 10, 10}));
    EXPECT_EQ(d.geometry.last_frame, -1);
    EXPECT_EQ(d.geometry.type, 1);
    EXPECT_EQ(d.transparent_pixel, (ui::Point{-1, -1}));
    EXPECT_FALSE(d.frame_size_described);
}

TEST(PictureDescription, EveryKeySetsItsField) {
    const PictureDescription d = read_picture_description(
        "type slider\r\n"
        "frame_size 40,40\n"
        "handle_rect 1 2,30 40\n"
        "handle_range 3 77\n"
        "segment_count 9\n"
        "transparent_pixel 0 5\n");
    EXPECT_EQ(d.geometry.type, 0);
    EXPECT_EQ(d.geometry.frame_width, 40);
    EXPECT_EQ(d.geometry.frame_height, 40);
    EXPECT_TRUE(d.frame_size_described);
    EXPECT_EQ(d.geometry.handle_rect, (ui::Rect{1, 2, 30, 40}));
    EXPECT_EQ(d.geometry.first_range, 3);
    EXPECT_EQ(d.geometry.second_range, 77);
    EXPECT_EQ(d.geometry.segment_count, 9);
    EXPECT_EQ(d.transparent_pixel, (ui::Point{0, 5}));
    EXPECT_TRUE(d.skipped_lines.empty());
}

TEST(PictureDescription, SharedFieldsTakeTheLastLineRead) {
    // The 1 and 2 of the first line leave no trace once handle_range has written 4 and 5, and
    // line_end_length lands in segment_count, where it replaces the default 5.
    const PictureDescription d =
        read_picture_description("segment 1 2\nhandle_range 4 5\nline_end_length 7\n");
    EXPECT_EQ(d.geometry.first_range, 4);
    EXPECT_EQ(d.geometry.second_range, 5);
    EXPECT_EQ(d.geometry.segment_count, 7);
}

// Case counts: h gives 1 but H does not, and f gives 1 just as h does.
TEST(PictureDescription, ResponseWordsByTheirFirstLetter) {
    const struct {
        const char* line;
        int code;
    } cases[] = {
        {"orientation horizontal", 1}, {"orientation vertical", 0},
        {"mouse_response rotary", 3},  {"tiled true", 0},
        {"mouse_response click", 2},   {"mouse_response step", 4},
        {"orientation f", 1},          {"orientation Horizontal", 0},
    };
    AnimGeometry start;
    start.response_code = 0;
    for (const auto& c : cases)
        EXPECT_EQ(read_picture_description(c.line, start).geometry.response_code, c.code) << c.line;
    // The code stays 2 because "vertical" leaves the earlier answer alone; if it wrote 0, the
    // order of the two lines would decide the result.
    EXPECT_EQ(read_picture_description("mouse_response click\norientation vertical")
                  .geometry.response_code,
              2);
}

TEST(PictureDescription, TypeWords) {
    const struct {
        const char* line;
        int type;
    } cases[] = {{"type slider", 0},       {"type knob", 1},     {"type animated", 1},
                 {"type button", 2},       {"type bargraph", 3}, {"type Slider", 1},
                 {"type knob ;comment", 1}};
    AnimGeometry start;
    start.type = 1;
    for (const auto& c : cases)
        EXPECT_EQ(read_picture_description(c.line, start).geometry.type, c.type) << c.line;
    // 2 is neither slider's 0 nor the default 1, so finding it again proves the line had no
    // effect. A tab does not separate tokens, so the last of these lines names no key either.
    start.type = 2;
    // A line that starts with a blank is one token naming no key; a comment does nothing.
    EXPECT_EQ(read_picture_description("  type slider", start).geometry.type, 2);
    EXPECT_EQ(read_picture_description(";type slider", start).geometry.type, 2);
    EXPECT_EQ(read_picture_description("type\tslider", start).geometry.type, 2);
}

TEST(PictureDescription, LinesMissingValuesChangeNothingAndAreReported) {
    // Each line is one value short. None is applied in part, and each is kept whole, without its
    // line break, in the order read.
    const PictureDescription d =
        read_picture_description("handle_rect 1 2 3\nframe_size 40\ntransparent_pixel 4\n");
    EXPECT_EQ(d.geometry.handle_rect, (ui::Rect{0, 0, 10, 10}));
    EXPECT_FALSE(d.frame_size_described);
    EXPECT_EQ(d.transparent_pixel, (ui::Point{-1, -1}));
    EXPECT_EQ(d.skipped_lines, (std::vector<std::string>{"handle_rect 1 2 3", "frame_size 40",
                                                         "transparent_pixel 4"}));
}

TEST(PictureDescription, NumbersReadAsFarAsTheyAreNumeric) {
    // "12px" stops at the p and gives 12. A word with no digits still counts as a value, so "x"
    // overwrites the default 5 with 0 instead of having its line skipped.
    const PictureDescription d = read_picture_description("handle_range 12px -3\nsegment_count x");
    EXPECT_EQ(d.geometry.first_range, 12);
    EXPECT_EQ(d.geometry.second_range, -3);
    EXPECT_EQ(d.geometry.segment_count, 0);
}

TEST(PictureDescription, Tokens) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(description_tokens("a b,c"), (V{"a", "b", "c"}));
    // The comma ends the first token and the blanks after it are passed over, so b starts cleanly.
    EXPECT_EQ(description_tokens("a,  b"), (V{"a", "b"}));
    // A separator that begins the rest makes the whole rest one token.
    EXPECT_EQ(description_tokens("a ,  b"), (V{"a", ",  b"}));
    EXPECT_EQ(description_tokens("a ;b c"), (V{"a"}));
    EXPECT_EQ(description_tokens(" a b"), (V{" a b"}));
    EXPECT_EQ(description_tokens("a,,b"), (V{"a", ",b"}));
    EXPECT_EQ(description_tokens(""), V{});
}

TEST(AnimGeometry, FramesStackDownThePicture) {
    PictureDescription strip = read_picture_description("frame_size 40 40");
    strip.geometry.fit_frames(strip.frame_size_described, {40, 2000});
    // 2000 / 40 = 50 frames, numbered 0 to 49.
    EXPECT_EQ(strip.geometry.last_frame, 49);

    PictureDescription plain = read_picture_description("");
    plain.geometry.fit_frames(plain.frame_size_described, {64, 64});
    // Without a described size the whole picture is a single frame, so the last index is 0.
    EXPECT_EQ(plain.geometry.frame_width, 64);
    EXPECT_EQ(plain.geometry.frame_height, 64);
    EXPECT_EQ(plain.geometry.last_frame, 0);

    // A frame height of 0 would divide by nothing: the line is skipped, one frame remains.
    PictureDescription flat = read_picture_description("frame_size 40 0");
    flat.geometry.fit_frames(flat.frame_size_described, {40, 80});
    EXPECT_EQ(flat.geometry.frame_height, 80);
    EXPECT_EQ(flat.geometry.last_frame, 0);
    EXPECT_EQ(flat.skipped_lines.size(), 1u);
}

TEST(PictureDescription, PathsBesideThePicture) {
    EXPECT_EQ(description_path("skins/metal/knob.bmp"), "skins/metal/knob.txt");
    EXPECT_EQ(mask_path("skins/metal/knob.bmp"), "skins/metal/knob_mask.bmp");
    EXPECT_EQ(mask_path("knob"), "knob_mask.bmp");
    // A two-letter name leaves nothing in front of "txt", not even a dot, while mask_path keeps a
    // name without an extension whole.
    EXPECT_EQ(description_path("ab"), "txt");
}

}  // namespace
