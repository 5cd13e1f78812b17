// PNG output: read back by libpng and by an independent decoder (python3's zlib), and a small
// panel-like scene compared with its stored picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/device_context.h"
#include "platform/ui/png_file.h"
#include "surface_test_support.h"

namespace {

using namespace vl::ui;
namespace fs = std::filesystem;

// Creating a folder that already exists is not an error, so the tests can call this in any order
// and as often as they need.
fs::path output_folder() {
    const fs::path folder = fs::path(VELOSTRUM_BINARY_DIR) / "test_output" / "platform_ui";
    fs::create_directories(folder);
    return folder;
}

// Gives each channel its own dependence on x and y, so swapped channels, swapped axes or shifted
// rows show up in a comparison. Blue wraps at 256: at (36, 12) the product 432 is stored as 176.
PixelSurface gradient(int width, int height) {
    PixelSurface surface(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            surface.set_colour(x, y, rgb(uint8_t(x * 7), uint8_t(y * 11), uint8_t((x * y) & 0xFF)));
    return surface;
}

TEST(PngFile, WrittenPicturesReadBackPixelForPixel) {
    const PixelSurface picture = gradient(37, 13);
    const fs::path path = output_folder() / "gradient.png";
    ASSERT_TRUE(write_png(picture, path.string()));
    // The pixel comparison needs a picture on both sides, so presence and size are asserted before
    // colour_at is called.
    const auto back = read_png(path.string());
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->width(), 37);
    ASSERT_EQ(back->height(), 13);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ(back->colour_at(x, y), picture.colour_at(x, y)) << x << "," << y;
    // Encoding the same picture a second time must give the very bytes in the file, which requires
    // the encoder's output to depend on nothing but the pixels.
    const std::vector<uint8_t> bytes = encode_png(picture);
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(bytes, written);
}

TEST(PngFile, AnIndependentDecoderSeesTheSamePixels) {
    if (!fs::exists("/usr/bin/python3"))
        GTEST_SKIP() << "python3 missing";
    const PixelSurface picture = gradient(19, 7);
    const fs::path folder = output_folder();
    const fs::path png = folder / "independent.png";
    ASSERT_TRUE(write_png(picture, png.string()));
    const fs::path script = folder / "decode_png.py";
    // The temporary stream is destroyed at the end of this statement, so the script is complete on
    // disk before python runs it. The script joins the IDAT chunks, inflates them and undoes the
    // row filters using the pixel to the left and the row above. It prints the header values
    // first, then one line of hex pixels per row, the order in which the loop below reads them.
    std::ofstream(script) << R"(import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
at, idat = 8, b''
while at < len(data):
    size, kind = struct.unpack('>I4s', data[at:at + 8])
    body = data[at + 8:at + 8 + size]
    at += 12 + size
    if kind == b'IHDR':
        width, height, depth, colour = struct.unpack('>IIBB', body[:10])
    elif kind == b'IDAT':
        idat += body
raw = zlib.decompress(idat)
stride, previous, at, rows = width * 3, bytearray(width * 3), 0, []
for y in range(height):
    kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
    at += 1 + stride
    for x in range(stride):
        a = line[x - 3] if x >= 3 else 0
        b = previous[x]
        c = previous[x - 3] if x >= 3 else 0
        if kind == 1: line[x] = (line[x] + a) & 255
        elif kind == 2: line[x] = (line[x] + b) & 255
        elif kind == 3: line[x] = (line[x] + (a + b) // 2) & 255
        elif kind == 4:
            pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
            line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    previous = line
print(width, height, depth, colour)
for row in rows:
    print(' '.join('%02x%02x%02x' % (row[i], row[i + 1], row[i + 2]) for i in range(0, stride, 3)))
)";
    const fs::path listing = folder / "independent.txt";
    // The quotes keep paths with spaces in one piece for the shell.
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + png.string() +
                                "' > '" + listing.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(listing);
    int width = 0, height = 0, depth = 0, colour_type = 0;
    in >> width >> height >> depth >> colour_type;
    EXPECT_EQ(width, 19);
    EXPECT_EQ(height, 7);
    EXPECT_EQ(depth, 8);
    // The script steps three bytes per pixel, so its listing is meaningful only for this colour
    // type.
    EXPECT_EQ(colour_type, 2);  // RGB
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 19; ++x) {
            // Extraction skips spaces and line ends alike, so the row breaks in the listing need
            // no handling. If the listing ends early, the string stays empty and the comparison
            // fails.
            std::string hex;
            in >> hex;
            const ColourRef c = picture.colour_at(x, y);
            // Six hex digits and the terminating zero; lower case, as the script prints them.
            char expected[7];
            std::snprintf(expected, sizeof expected, "%02x%02x%02x", red_of(c), green_of(c),
                          blue_of(c));
            ASSERT_EQ(hex, expected) << x << "," << y;
        }
}

TEST(PngFile, MissingAndForeignFilesReadAsNothing) {
    EXPECT_FALSE(read_png((output_folder() / "no-such.png").string()).has_value());
    const fs::path text = output_folder() / "not-a.png";
    // The file exists and can be opened, so the refusal has to come from its contents.
    std::ofstream(text) << "plain text, not a picture";
    EXPECT_FALSE(read_png(text.string()).has_value());
    // A picture without pixels has no encoding: the result is an empty buffer, not a file with a
    // zero width.
    EXPECT_TRUE(encode_png(PixelSurface(0, 4)).empty());
}

// Exact drawing and text and an antialiased wire over one background: the stored picture was
// rendered here and looked at; exact pixels must match it exactly, pixels in the areas of the
// text and the antialiased stroke within a tolerance.
PixelSurface render_scene(std::vector<Rect>& antialiased_areas) {
    PixelSurface surface(120, 60);
    DeviceContext dc(surface);
    dc.fill_solid_rect({0, 0, 120, 60}, rgb(212, 208, 200));
    dc.select_pen({PenStyle::solid, 1, rgb(128, 128, 128)});
    dc.select_brush(Brush::solid(0xFFFFFF));
    dc.rectangle({4, 4, 60, 28});
    dc.set_background_colour(0xFFFFFF);
    dc.fill_rect({64, 4, 116, 28}, Brush::hatched(HatchStyle::diagonal_cross, rgb(100, 100, 100)));
    // One pixel larger than the rectangle on all sides, so the dots invert the surrounding
    // background and leave the outline alone.
    dc.draw_focus_rect({3, 3, 61, 29});
    dc.draw_size_grip({106, 49, 116, 59});
    const auto font = Font::create({"Arial", 12});
    dc.select_font(font);
    // The hatched fill above also depends on the background mode, so moving this call ahead of it
    // could change the picture.
    dc.set_background_mode(BackgroundMode::transparent);
    dc.set_text_colour(rgb(0, 0, 128));
    dc.text_out(8, 9, "Cutoff 8");
    // The width comes from the font so that the area follows the text. Any glyph pixel outside
    // this area would be held to an exact match.
    antialiased_areas.push_back({8, 9, 8 + font->text_extent("Cutoff 8").width, 9 + 14});
    const std::vector<PointF> wire = {{6, 50}, {40, 36}, {90, 52}};
    dc.stroke_antialiased(wire, 2.5f, {143, rgb(0, 160, 0)});
    // The wire's points span 6 to 90 across and 36 to 52 down, and the stroke reaches 1.25 beyond
    // them. The area leaves at least 4 pixels on every side, so changes to the points or the width
    // must keep it large enough.
    antialiased_areas.push_back({2, 30, 96, 58});
    return surface;
}

// Decides which comparison a pixel gets: inside one of the areas it may differ a little, elsewhere
// it must be equal.
bool inside_any(const std::vector<Rect>& areas, int x, int y) {
    for (const Rect& r : areas)
        if (r.contains({x, y}))
            return true;
    return false;
}

TEST(PngFile, SceneMatchesItsStoredPicture) {
    // Channel difference allowed on antialiased pixels (glyph and stroke coverage).
    constexpr int kTolerance = 24;
    std::vector<Rect> antialiased;
    const PixelSurface scene = render_scene(antialiased);
    // Saved before any comparison, so the rendered picture can be looked at when the test fails.
    ASSERT_TRUE(write_png(scene, (output_folder() / "scene.png").string()));
    const fs::path stored = fs::path(VELOSTRUM_SOURCE_DIR) / "tests/data/platform_ui/scene.png";
    // With this variable set, the stored picture is replaced first and the scene is then compared
    // with itself, so such a run says nothing about changes in rendering.
    if (std::getenv("VELOSTRUM_WRITE_REFERENCE_PNG") != nullptr) {
        ASSERT_TRUE(write_png(scene, stored.string()));
    }
    const auto reference = read_png(stored.string());
    ASSERT_TRUE(reference.has_value()) << stored;
    ASSERT_EQ(reference->width(), scene.width());
    ASSERT_EQ(reference->height(), scene.height());
    // Counts pixels, not channels, that differ at all. It catches what the tolerance lets through:
    // 41 pixels that are each off by one pass individually but fail together.
    int antialiased_differences = 0;
    for (int y = 0; y < scene.height(); ++y)
        for (int x = 0; x < scene.width(); ++x) {
            const ColourRef got = scene.colour_at(x, y);
            const ColourRef want = reference->colour_at(x, y);
            if (!inside_any(antialiased, x, y)) {
                ASSERT_EQ(got, want) << x << "," << y;
                continue;
            }
            // The largest of the three channel differences, so a shift in one channel is not
            // averaged away.
            const int worst = std::max({std::abs(red_of(got) - red_of(want)),
                                        std::abs(green_of(got) - green_of(want)),
                                        std::abs(blue_of(got) - blue_of(want))});
            EXPECT_LE(worst, kTolerance) << x << "," << y;
            antialiased_differences += worst > 0;
        }
    // A few shifted coverage values are tolerated, not a different rendering.
    EXPECT_LE(antialiased_differences, 40);
}

}  // namespace
