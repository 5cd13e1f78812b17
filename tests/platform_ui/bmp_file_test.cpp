// BMP files of every layout the skins may carry, built byte by byte with their expected pixels,
// a file written by an outside tool (netpbm's ppmtobmp), and malformed files that must give a
// reason and no picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/bmp_file.h"

namespace {

using namespace vl::ui;
namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// Appends the low 16 bits of v with the low byte first, the byte order of BMP fields. Higher bits
// are dropped by the casts, so put16(b, 0x7C00) appends 00 7C.
void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Writes the low half before the high half, which keeps all four bytes little-endian. A negative
// size cast to uint32_t keeps its two's complement bits, so a height of -2 becomes FE FF FF FF.
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Describes a picture for build() to serialise; the defaults stand for a 2 x 2 uncompressed 24-bit
// file. Nothing is checked or padded on the way, so pixels must already hold whole stored rows,
// and a contradictory spec yields a malformed file, which the refusal tests rely on.
struct BmpSpec {
    int32_t width = 2;
    int32_t height = 2;
    uint16_t bits = 24;
    uint32_t compression = 0;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    std::vector<uint32_t> masks;    // written after a 40-byte header
    Bytes pixels;                   // rows as stored, padded
    // Zero lets build() write the palette's own size; another value overrides it, so the header
    // can claim more entries than the file holds.
    uint32_t colours_used = 0;
};

// Lays out a 14-byte file header, a 40-byte info header, the masks, the palette and the pixels.
// The patches in the malformed-file test depend on the resulting offsets: 10 data offset, 14
// header size, 18 width, 22 height, 26 planes, 28 bits, 30 compression. Reordering the writes
// would make those cases hit the wrong fields.
Bytes build(const BmpSpec& s) {
    Bytes b = {'B', 'M'};
    // With three palette entries and no masks this is 54 + 12 = 66.
    const uint32_t offset = 14 + 40 + uint32_t(s.masks.size() * 4 + s.palette.size() * 4);
    put32(b, offset + uint32_t(s.pixels.size()));
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, uint32_t(s.width));
    put32(b, uint32_t(s.height));
    put16(b, 1);
    put16(b, s.bits);
    put32(b, s.compression);
    put32(b, uint32_t(s.pixels.size()));
    put32(b, 2835);
    put32(b, 2835);
    put32(b, s.colours_used != 0 ? s.colours_used : uint32_t(s.palette.size()));
    put32(b, 0);
    for (uint32_t m : s.masks)
        put32(b, m);
    // Little-endian output turns 0x00RRGGBB into blue, green, red, zero, the stored entry order:
    // 0xFF0000 becomes 00 00 FF 00.
    for (uint32_t c : s.palette)
        put32(b, c);
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    return b;
}

// Takes the expected rows from the top down, whatever the stored order, and needs at least one row
// because rows[0] gives the width. The presence check comes first since r.picture is dereferenced
// right after it; a failed ASSERT leaves this helper, not the calling test.
void expect_pixels(const BmpResult& r, const std::vector<std::vector<ColourRef>>& rows) {
    ASSERT_TRUE(r.picture.has_value()) << r.error;
    ASSERT_EQ(r.picture->height(), int(rows.size()));
    ASSERT_EQ(r.picture->width(), int(rows[0].size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            EXPECT_EQ(r.picture->colour_at(int(x), int(y)), rows[y][x]) << x << "," << y;
}

constexpr ColourRef kRed = rgb(255, 0, 0);
constexpr ColourRef kGreen = rgb(0, 255, 0);
constexpr ColourRef kBlue = rgb(0, 0, 255);
constexpr ColourRef kWhite = rgb(255, 255, 255);

TEST(BmpFile, TwentyFourBitRowsAreStoredBottomUpAndPadded) {
    BmpSpec s;
    s.width = 2;
    s.height = 2;
    // Bottom row first: blue, green; then red, white. Each row 6 bytes + 2 of padding.
    s.pixels = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    expect_pixels(decode_bmp(build(s)), {{kRed, kWhite}, {kBlue, kGreen}});
}

TEST(BmpFile, ThirtyTwoBitTopDownIgnoresTheFourthByte) {
    BmpSpec s;
    s.width = 1;
    // A negative height marks rows stored top first, so the first four bytes are the upper pixel.
    s.height = -2;
    s.bits = 32;
    // Bytes run blue, green, red, unused. The fourth bytes differ, 0x80 and 0xFF, to show that
    // neither affects the colour.
    s.pixels = {0, 0, 0xFF, 0x80, 0x10, 0x20, 0x30, 0xFF};
    expect_pixels(decode_bmp(build(s)), {{kRed}, {rgb(0x30, 0x20, 0x10)}});
}

TEST(BmpFile, PaletteDepths) {
    BmpSpec eight;
    eight.width = 3;
    eight.height = 1;
    eight.bits = 8;
    eight.palette = {0xFF0000, 0x00FF00, 0x0000FF};
    // Three index bytes and one of padding, since stored rows fill a multiple of four bytes.
    eight.pixels = {2, 0, 1, 0};
    expect_pixels(decode_bmp(build(eight)), {{kBlue, kRed, kGreen}});

    BmpSpec four;
    four.width = 3;
    four.height = 1;
    four.bits = 4;
    four.palette = {0xFF0000, 0x00FF00, 0x0000FF};
    // The high digit is the left pixel: 0x21 gives entries 2 and 1, and the high digit of the next
    // byte gives entry 0. The low digit there lies beyond the width of 3.
    four.pixels = {0x21, 0x00, 0, 0};
    expect_pixels(decode_bmp(build(four)), {{kBlue, kGreen, kRed}});

    BmpSpec one;
    one.width = 10;
    one.height = 1;
    one.bits = 1;
    one.palette = {0x000000, 0xFFFFFF};
    // The highest bit is the leftmost pixel. The first byte gives pixels 0 to 7, and the top bits
    // 01 of the second give pixel 8 black and pixel 9 white.
    one.pixels = {0b10110000, 0b01000000, 0, 0};
    const ColourRef k = 0;
    expect_pixels(decode_bmp(build(one)), {{kWhite, k, kWhite, kWhite, k, k, k, k, k, kWhite}});
}

TEST(BmpFile, SixteenBitsDefaultTo555AndTakeBitFields) {
    BmpSpec plain;
    plain.width = 2;
    plain.height = 1;
    plain.bits = 16;
    put16(plain.pixels, 0x7C00);  // red in 5-5-5
    put16(plain.pixels, 0x03E0);  // green
    expect_pixels(decode_bmp(build(plain)), {{kRed, kGreen}});

    BmpSpec fields = plain;
    // Compression 3 announces channel masks after the header; build() moves the data offset on by
    // their 12 bytes.
    fields.compression = 3;
    fields.masks = {0xF800, 0x07E0, 0x001F};  // 5-6-5
    fields.pixels.clear();
    put16(fields.pixels, 0x07E0);
    put16(fields.pixels, 0x0400);  // green 32 of 63 -> 130
    // 32 * 255 / 63 is about 129.5, so 130 distinguishes proper scaling from truncation, which
    // gives 129, and from a bare shift by two, which gives 128.
    expect_pixels(decode_bmp(build(fields)), {{kGreen, rgb(0, 130, 0)}});
}

TEST(BmpFile, RunLengthCodedPictures) {
    BmpSpec rle8;
    rle8.width = 4;
    rle8.height = 2;
    rle8.bits = 8;
    rle8.compression = 1;
    rle8.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // Bottom row: 3 x red, end of line; top row: literal run blue green blue (padded), end.
    rle8.pixels = {3, 1, 0, 0, 0, 3, 3, 2, 3, 0, 0, 1};
    // Pixels that no run reaches show palette entry 0, hence the black last column. The 0 after
    // the literal 3, 2, 3 only pads it to an even length and must not be read as the start of the
    // next code.
    expect_pixels(decode_bmp(build(rle8)), {{kBlue, kGreen, kBlue, 0}, {kRed, kRed, kRed, 0}});

    BmpSpec rle4 = rle8;
    rle4.bits = 4;
    rle4.compression = 2;
    // Bottom row: 4 pixels alternating 1 and 2, end of line; a move of (1, 0), 2 x blue; end.
    rle4.pixels = {4, 0x12, 0, 0, 0, 2, 1, 0, 2, 0x33, 0, 1};
    // The high digit of 0x12 comes first, so the run starts with red. The pixel skipped by the
    // move and the one after the blue run stay at entry 0.
    expect_pixels(decode_bmp(build(rle4)), {{0, kBlue, kBlue, 0}, {kRed, kGreen, kRed, kGreen}});
}

TEST(BmpFile, CoreHeaderWithThreeBytePalette) {
    Bytes b = {'B', 'M'};
    put32(b, 14 + 12 + 6 + 4);
    put32(b, 0);
    put32(b, 14 + 12 + 6);
    // A header size of 12 selects the short form, in which width, height, planes and bits are
    // 16-bit fields and no colour count is stored. It is built by hand because build() writes only
    // the 40-byte form.
    put32(b, 12);
    put16(b, 2);
    put16(b, 1);
    put16(b, 1);
    put16(b, 1);
    b.insert(b.end(), {0, 0, 0xFF, 0xFF, 0, 0});  // red, blue
    b.insert(b.end(), {0b01000000, 0, 0, 0});
    expect_pixels(decode_bmp(b), {{kRed, kBlue}});
}

TEST(BmpFile, MalformedFilesGiveAReasonAndNoPicture) {
    BmpSpec good;
    good.width = 2;
    good.height = 2;
    // Two rows of 6 bytes, each padded to 8.
    good.pixels.assign(16, 0);
    const Bytes valid = build(good);
    // Shows that the unpatched file decodes, so a refusal below comes from the patch and not from
    // the base file.
    ASSERT_TRUE(decode_bmp(valid).picture.has_value());

    // Returns a patched copy and leaves valid untouched for the next case. The index is not
    // checked, so a patch must lie inside the file.
    auto with = [&](size_t at, std::vector<uint8_t> patch) {
        Bytes b = valid;
        for (size_t i = 0; i < patch.size(); ++i)
            b[at + i] = patch[i];
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
    };
    BmpSpec big_palette;
    big_palette.bits = 1;
    // One bit can address two entries; this palette has three.
    big_palette.palette = {0, 0, 0};
    big_palette.pixels.assign(8, 0);
    BmpSpec short_palette;
    short_palette.bits = 8;
    short_palette.palette = {0};
    // Claims 200 entries, 800 bytes, where the file has 4 bytes of palette and 8 of pixels.
    short_palette.colours_used = 200;
    short_palette.pixels.assign(8, 0);
    BmpSpec runaway;
    runaway.width = 4;
    runaway.height = 2;
    runaway.bits = 8;
    runaway.compression = 1;
    runaway.palette = {0};
    // The code 0, 200 promises 200 literal indices, but two bytes follow.
    runaway.pixels = {0, 200, 1, 2};
    BmpSpec rle_top_down = runaway;
    rle_top_down.height = -2;
    // The data is just an end-of-picture code, leaving the negative height as the fault to be
    // reported.
    rle_top_down.pixels = {0, 1};
    // Patches are little-endian: {0, 0x40, 0, 0} is 16384, so "too many pixels" asks for 16384 x
    // 16384. The most negative height has a case of its own because its magnitude does not fit in
    // int32_t. A header size of 124 is a known one, but only 56 bytes follow offset 14.
    const Case cases[] = {
        {"empty", {}},
        {"wrong magic", with(0, {'P', 'K'})},
        {"header only", Bytes(valid.begin(), valid.begin() + 20)},
        {"unknown header size", with(14, {39, 0, 0, 0})},
        {"header past the file", with(14, {124, 0, 0, 0})},
        {"zero width", with(18, {0, 0, 0, 0})},
        {"negative width", with(18, {0xFE, 0xFF, 0xFF, 0xFF})},
        {"huge height", with(22, {0, 0, 0, 0x40})},
        {"most negative height", with(22, {0, 0, 0, 0x80})},
        {"too many pixels", with(18, {0, 0x40, 0, 0, 0, 0x40, 0, 0})},
        {"two planes", with(26, {2, 0})},
        {"seven bits", with(28, {7, 0})},
        {"unknown compression", with(30, {9, 0, 0, 0})},
        {"rle on 24 bits", with(30, {1, 0, 0, 0})},
        {"data offset past the end", with(10, {0xFF, 0xFF, 0, 0})},
        {"data offset inside the header", with(10, {20, 0, 0, 0})},
        {"pixel data short", Bytes(valid.begin(), valid.end() - 1)},
        {"palette larger than the depth", build(big_palette)},
        {"palette past the file", build(short_palette)},
        {"rle literal past the data", build(runaway)},
        {"rle top-down", build(rle_top_down)},
    };
    for (const Case& c : cases) {
        const BmpResult r = decode_bmp(c.bytes);
        EXPECT_FALSE(r.picture.has_value()) << c.name;
        EXPECT_FALSE(r.error.empty()) << c.name;
    }
}

TEST(BmpFile, EveryTruncationOfAValidFileIsRefusedCleanly) {
    BmpSpec s;
    s.width = 5;
    s.height = 3;
    s.bits = 8;
    s.compression = 1;
    s.palette = {0x112233, 0x445566};
    // The data closes with the end-of-picture code 0, 1, so cutting even one byte breaks that
    // code.
    s.pixels = {5, 1, 0, 0, 0, 5, 0, 1, 0, 0, 2, 1, 0, 1};
    const Bytes full = build(s);
    ASSERT_TRUE(decode_bmp(full).picture.has_value()) << decode_bmp(full).error;
    for (size_t size = 0; size < full.size(); ++size) {
        const BmpResult r = decode_bmp(std::span(full.data(), size));
        EXPECT_FALSE(r.picture.has_value()) << size;
    }
}

TEST(BmpFile, FilesWrittenByAnOutsideToolReadAsTheirSource) {
    if (!fs::exists("/usr/bin/ppmtobmp"))
        GTEST_SKIP() << "netpbm missing";
    const fs::path folder = fs::path(VELOSTRUM_BINARY_DIR) / "test_output" / "platform_ui";
    fs::create_directories(folder);
    const fs::path ppm = folder / "source.ppm";
    const int w = 7, h = 5;
    {
        // The enclosing block destroys the stream, which flushes the file before the converter
        // opens it.
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << w << " " << h << "\n255\n";
        // The largest values, 6 * 36 = 216 and 4 * 60 = 240, fit a byte. The 35 pixels cannot
        // exceed the 256 colours of the 8-bit file, so both depths can hold the picture without
        // loss.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out << char(x * 36) << char(y * 60) << char((x + y) % 2 ? 255 : 0);
    }
    // A width of 7 needs padding at both depths: 21 bytes become 24, and 7 become 8.
    for (const char* bpp : {"24", "8"}) {
        SCOPED_TRACE(bpp);
        const fs::path bmp = folder / (std::string("from_ppm_") + bpp + ".bmp");
        const std::string command = std::string("/usr/bin/ppmtobmp -bpp=") + bpp + " '" +
                                    ppm.string() + "' > '" + bmp.string() + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const BmpResult r = read_bmp_file(bmp.string());
        ASSERT_TRUE(r.picture.has_value()) << r.error;
        ASSERT_EQ(r.picture->width(), w);
        ASSERT_EQ(r.picture->height(), h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(r.picture->colour_at(x, y),
                          rgb(uint8_t(x * 36), uint8_t(y * 60), (x + y) % 2 ? 255 : 0))
                    << x << "," << y;
    }
    EXPECT_FALSE(read_bmp_file((folder / "missing.bmp").string()).picture.has_value());
}

}  // namespace
