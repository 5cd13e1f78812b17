// Skin pictures loaded from disk with their description, mask file or colour key, found
// whatever the case of their stored names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "gui/skins/anim_bitmap.h"
#include "platform/message_sink.h"

namespace {

using namespace vl;
using namespace vl::gui;
namespace fs = std::filesystem;

// A 24-bit bottom-up BMP of the given pixels (rows top first).
void write_bmp(const fs::path& path, const std::vector<std::vector<ui::ColourRef>>& rows) {
    const int h = int(rows.size());
    const int w = int(rows[0].size());
    // Each stored row is padded to a multiple of 4 bytes: 3 pixels need 9 bytes and take 12, 2
    // pixels need 6 and take 8.
    const int stride = (w * 3 + 3) / 4 * 4;
    std::vector<uint8_t> b = {'B', 'M'};
    // Shifting out the low byte first gives the little-endian order BMP needs, whatever the byte
    // order of the host.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    // The headers fill 54 bytes, 14 for the file and 40 for the picture, so the pixels start at
    // offset 54.
    put32(uint32_t(54 + stride * h));
    put32(0);
    put32(54);
    put32(40);
    put32(uint32_t(w));
    put32(uint32_t(h));
    put16(1);
    put16(24);
    for (int i = 0; i < 6; ++i)
        put32(0);
    // A positive height in the header means the bottom row is stored first, so the rows are walked
    // backwards. Each pixel goes out as blue, green, red.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            b.push_back(ui::blue_of(rows[size_t(y)][size_t(x)]));
            b.push_back(ui::green_of(rows[size_t(y)][size_t(x)]));
            b.push_back(ui::red_of(rows[size_t(y)][size_t(x)]));
        }
        b.resize(b.size() + size_t(stride - w * 3), 0);
    }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a test loads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Gives each test its own directory, named after the process and the test, so that tests running
// side by side don't share files.
class AnimBitmapFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("vl_anim_bitmap_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "Metal");
    }
    void TearDown() override { fs::remove_all(root_); }
    // The path is deliberately spelled unlike the disk: lower-case "metal" and a backslash, where
    // the directory is "Metal".
    std::string stored(const char* name) const { return root_.string() + "/metal\\" + name; }
    // Paints the whole picture over a surface filled with one colour and reads a pixel back, so a
    // transparent pixel shows up as that colour. The surface has the picture's size, so x and y
    // must lie inside it.
    ui::ColourRef drawn(const CAnimBitmap& bitmap, int x, int y, ui::ColourRef under) const {
        ui::PixelSurface panel(bitmap.picture().width(), bitmap.picture().height());
        panel.fill(under);
        ui::DeviceContext dc(panel);
        bitmap.picture().Draw(dc, 0, 0, panel.width(), panel.height(), 0, 0);
        return panel.colour_at(x, y);
    }
    fs::path root_;
};

constexpr ui::ColourRef kRed = ui::rgb(255, 0, 0);
constexpr ui::ColourRef kBlue = ui::rgb(0, 0, 255);
constexpr ui::ColourRef kGrey = ui::rgb(100, 100, 100);

TEST_F(AnimBitmapFiles, DescribedStripOfFrames) {
    // Four rows at a frame height of 2 make two frames, so the last frame is 1. Row 0 lies in the
    // red frame and row 3 in the blue one.
    write_bmp(root_ / "Metal" / "Knob.BMP",
              {{kRed, kRed}, {kRed, kRed}, {kBlue, kBlue}, {kBlue, kBlue}});
    std::ofstream(root_ / "Metal" / "knob.txt")
        << "type knob\r\nframe_size 2 2\r\nmouse_response rotary\r\n";
    CAnimBitmap knob("knob", kPictureModeNormal);
    // LoadDescription returns true on failure, so a successful load is asserted as false.
    ASSERT_FALSE(knob.LoadDescription(stored("knob.bmp"))) << knob.last_error();
    EXPECT_EQ(knob.GetFileName(), "knob");
    EXPECT_EQ(knob.geometry.frame_width, 2);
    EXPECT_EQ(knob.geometry.frame_height, 2);
    EXPECT_EQ(knob.geometry.last_frame, 1);
    EXPECT_EQ(knob.geometry.response_code, 3);
    EXPECT_EQ(drawn(knob, 1, 0, kGrey), kRed);
    EXPECT_EQ(drawn(knob, 1, 3, kGrey), kBlue);
}

TEST_F(AnimBitmapFiles, LinesMissingTheirValuesAreReported) {
    MessageSink::instance().set_echo(false);
    // The sink is one shared instance; without clearing it, messages from earlier tests would
    // upset the count below.
    MessageSink::instance().clear();
    write_bmp(root_ / "Metal" / "slider.bmp", {{kRed}});
    std::ofstream(root_ / "Metal" / "slider.txt") << "type slider\nhandle_rect 1 2 3\n";
    CAnimBitmap slider("slider", kPictureModeNormal);
    ASSERT_FALSE(slider.LoadDescription(stored("slider.bmp")));
    EXPECT_EQ(slider.geometry.type, 0);
    ASSERT_EQ(MessageSink::instance().count(), 1u);
    // The message gives the path as it is spelled on disk, not as it was asked for.
    EXPECT_EQ(MessageSink::instance().last(), "Picture description " +
                                                  (root_ / "Metal" / "slider.txt").string() +
                                                  ": line ignored: handle_rect 1 2 3");
}

TEST_F(AnimBitmapFiles, WithoutDescriptionThePictureIsOneOpaqueFrame) {
    write_bmp(root_ / "Metal" / "led.bmp", {{kRed, kBlue, kRed}});
    CAnimBitmap led("led", kPictureModeNormal);
    ASSERT_FALSE(led.LoadDescription(stored("led.bmp")));
    EXPECT_EQ(led.geometry.frame_width, 3);
    EXPECT_EQ(led.geometry.frame_height, 1);
    EXPECT_EQ(led.geometry.last_frame, 0);
    EXPECT_EQ(led.geometry.type, 1);
    EXPECT_EQ(drawn(led, 1, 0, kGrey), kBlue);
}

TEST_F(AnimBitmapFiles, MaskFileWinsOverTheColourKey) {
    // The description keys out the blue of pixel 2. Were the key used, that pixel would be plain
    // grey instead of the half blend.
    write_bmp(root_ / "Metal" / "button.bmp", {{kRed, kRed, kBlue}});
    // The red channel of the mask is the transparency: 0 keeps the picture, 255 shows what lies
    // under it. The 7s in the last pixel have no effect.
    write_bmp(root_ / "Metal" / "BUTTON_mask.bmp",
              {{ui::rgb(0, 0, 0), ui::rgb(255, 0, 0), ui::rgb(128, 7, 7)}});
    std::ofstream(root_ / "Metal" / "button.txt") << "transparent_pixel 2 0\n";
    CAnimBitmap button("button", kPictureModeNormal);
    ASSERT_FALSE(button.LoadDescription(stored("button.bmp")));
    EXPECT_EQ(drawn(button, 0, 0, kGrey), kRed);
    EXPECT_EQ(drawn(button, 1, 0, kGrey), kGrey);
    // Blue at t = 128 over grey: (0 + 50, 0 + 50, 127 + 50).
    EXPECT_EQ(drawn(button, 2, 0, kGrey), ui::rgb(50, 50, 177));
}

TEST_F(AnimBitmapFiles, TransparentPixelKeysItsColourOut) {
    // The key is a colour, not a position: pixel (0, 0) is blue, so the blue at (1, 1) vanishes
    // too.
    write_bmp(root_ / "Metal" / "switch.bmp", {{kBlue, kRed}, {kRed, kBlue}});
    std::ofstream(root_ / "Metal" / "switch.txt") << "transparent_pixel 0 0\n";
    CAnimBitmap keyed("switch", kPictureModeNormal);
    ASSERT_FALSE(keyed.LoadDescription(stored("switch.bmp")));
    EXPECT_EQ(drawn(keyed, 0, 0, kGrey), kGrey);
    EXPECT_EQ(drawn(keyed, 1, 0, kGrey), kRed);
    EXPECT_EQ(drawn(keyed, 1, 1, kGrey), kGrey);
}

TEST_F(AnimBitmapFiles, TintModeMakesATintMap) {
    write_bmp(root_ / "Metal" / "glow.bmp", {{ui::rgb(255, 255, 255), ui::rgb(30, 60, 90)}});
    CAnimBitmap glow("glow", kPictureModeTintMap);
    ASSERT_FALSE(glow.LoadDescription(stored("glow.bmp")));
    ASSERT_TRUE(glow.picture().is_tint_map());
    // 60 is both the green value and the mean of 30, 60 and 90, so this check doesn't tell which
    // of them the tint map takes.
    EXPECT_EQ(glow.picture().tint()[1], 60);
}

TEST_F(AnimBitmapFiles, MissingOrBrokenPicturesFail) {
    CAnimBitmap missing("nothing", kPictureModeNormal);
    EXPECT_TRUE(missing.LoadDescription(stored("nothing.bmp")));
    EXPECT_FALSE(missing.last_error().empty());
    EXPECT_TRUE(missing.picture().empty());
    // The file has the right first two bytes but only 26 in all, fewer than the headers alone
    // need.
    std::ofstream(root_ / "Metal" / "broken.bmp") << "BM but not really a bitmap";
    CAnimBitmap broken("broken", kPictureModeNormal);
    EXPECT_TRUE(broken.LoadDescription(stored("broken.bmp")));
    EXPECT_TRUE(broken.picture().empty());
}

}  // namespace
