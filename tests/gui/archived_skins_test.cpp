// The skin manager's archive side: skins a project carried become the manager's skins (and the
// containers' "Skin" choices), their pictures come from the archived words before any folder is
// looked in, and a tinted control can use an archived ordinary picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "document/skin_catalogue.h"
#include "document/skin_info.h"
#include "gui/skins/skin_manager.h"
#include "platform/message_sink.h"

namespace {

namespace fs = std::filesystem;
namespace ui = vl::ui;
using vl::MessageSink;
using vl::gui::kPictureModeNormal;
using vl::gui::kPictureModeTintMap;
using vl::gui::SkinManager;

// Blend words as the archive stores them: t in the low byte, then the premultiplied colour.
constexpr uint32_t kOpaqueRed = 0x0000FF00;
constexpr uint32_t kHalfBlack = 0x00000080;  // black at t = 128
constexpr uint32_t kClear = 0x000000FF;

std::unique_ptr<CAnimBitmap> picture_record(const char* name, int32_t width, int32_t height,
                                            std::vector<uint32_t> words, bool transparency) {
    auto record = std::make_unique<CAnimBitmap>();
    record->SetPicture(name, width, height, std::move(words), transparency);
    return record;
}

// A 24-bit BMP of one pixel: file header, 40-byte information header, one padded row.
std::string one_pixel_bmp(uint8_t red, uint8_t green, uint8_t blue) {
    std::string bytes = "BM";
    const auto add32 = [&](uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(char((value >> shift) & 0xFF));
    };
    add32(58);
    add32(0);
    add32(54);
    add32(40);
    add32(1);                // width
    add32(1);                // height
    add32(1 | (24u << 16));  // planes, bits per pixel
    for (int i = 0; i < 6; ++i)
        add32(i == 1 ? 4 : 0);  // compression, image size, resolutions, palette counts
    bytes += {char(blue), char(green), char(red), 0};
    return bytes;
}

class ArchivedSkinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("vl_archived_skins_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "metal");
        manager_ = &SkinManager::Acquire();
        manager_->set_skins_root(root_.string() + "/");
        MessageSink::instance().set_echo(false);
        MessageSink::instance().clear();
    }
    void TearDown() override {
        SkinManager::Release();
        fs::remove_all(root_);
    }

    // metal: a three-pixel knob (opaque red, black at t 128, clear) of one-pixel frames, a
    // picture without words, and a "tty" category; default: a "led" stored without
    // transparency, whose t bytes must not count.
    StoredSkinList two_skins() {
        StoredSkinList list;
        auto metal = std::make_unique<SkinInfo>("metal");
        auto knob = picture_record("knob", 1, 3, {kOpaqueRed, kHalfBlack, kClear}, true);
        knob->frame_width = 1;
        knob->frame_height = 1;
        knob->last_frame = 2;
        knob->handle_rect = {1, 2, 3, 4};
        knob->response_code = 3;
        metal->AddPicture(std::move(knob));
        metal->AddPicture(picture_record("blank", 0, 0, {}, true));
        metal->AddFontCategory(std::make_unique<SkinFontInfo>("tty", "Courier New", 11, 0x00F000));
        list.Add(std::move(metal));
        auto def = std::make_unique<SkinInfo>("default");
        def->AddPicture(picture_record("led", 2, 1, {0x00FF0080, 0x123456FF}, false));
        list.Add(std::move(def));
        return list;
    }

    fs::path root_;
    SkinManager* manager_ = nullptr;
};

TEST_F(ArchivedSkinsTest, ArchivedSkinsAreTheManagersAndTheContainersSkinChoices) {
    manager_->LoadSkins(two_skins());
    EXPECT_EQ(manager_->skin_names(), (std::vector<std::string>{"metal", "default"}));
    EXPECT_EQ(SkinCatalogue::installed(), manager_);
    EXPECT_EQ(SkinCatalogue::Names(), (std::vector<std::string>{"metal", "default"}));
    // A second project's skin of a listed name is dropped; a new name is appended.
    StoredSkinList again;
    again.Add(std::make_unique<SkinInfo>("METAL"));
    again.Add(std::make_unique<SkinInfo>("wood"));
    manager_->LoadSkins(again);
    EXPECT_EQ(manager_->skin_names(), (std::vector<std::string>{"metal", "default", "wood"}));
    EXPECT_EQ(manager_->FindSkin("Metal")->pictures().size(), 2u);
}

TEST_F(ArchivedSkinsTest, WithoutTheManagerContainersSeeOnlyTheDefaultSkin) {
    SkinManager::Release();
    EXPECT_EQ(SkinCatalogue::installed(), nullptr);
    EXPECT_EQ(SkinCatalogue::Names(), (std::vector<std::string>{"default"}));
    manager_ = &SkinManager::Acquire();
}

TEST_F(ArchivedSkinsTest, AnArchivedPictureDrawsItsWordsWithItsGeometry) {
    // A picture of the same name on disk is not what the skin gives.
    std::ofstream(root_ / "metal" / "knob.bmp") << "not looked at";
    manager_->LoadSkins(two_skins());
    const auto knob = manager_->FindSkin("metal")->GetBitmap("knob", kPictureModeNormal);
    ASSERT_TRUE(knob);
    EXPECT_TRUE(knob->from_archive());
    EXPECT_EQ(knob->geometry.last_frame, 2);
    EXPECT_EQ(knob->geometry.frame_height, 1);
    EXPECT_EQ(knob->geometry.response_code, 3);
    EXPECT_EQ(knob->geometry.handle_rect.bottom, 4);
    ui::PixelSurface surface(1, 3);
    surface.fill(ui::rgb(255, 255, 255));
    ui::DeviceContext dc(surface);
    knob->picture().Draw(dc, 0, 0, 1, 3, 0, 0);
    EXPECT_EQ(surface.colour_at(0, 0), ui::rgb(255, 0, 0));
    EXPECT_EQ(surface.colour_at(0, 1), ui::rgb(127, 127, 127));  // (255 x 128) >> 8
    EXPECT_EQ(surface.colour_at(0, 2), ui::rgb(255, 255, 255));
    EXPECT_TRUE(MessageSink::instance().messages().empty());
}

TEST_F(ArchivedSkinsTest, WordsStoredWithoutTransparencyDrawOpaque) {
    manager_->LoadSkins(two_skins());
    const auto led = manager_->FindSkin("default")->GetBitmap("led", kPictureModeNormal);
    ASSERT_TRUE(led);
    ui::PixelSurface surface(2, 1);
    surface.fill(ui::rgb(9, 9, 9));
    ui::DeviceContext dc(surface);
    led->picture().Draw(dc, 0, 0, 2, 1, 0, 0);
    EXPECT_EQ(surface.colour_at(0, 0), ui::rgb(0, 255, 0));
    EXPECT_EQ(surface.colour_at(1, 0), ui::rgb(0x56, 0x34, 0x12));
}

TEST_F(ArchivedSkinsTest, AnArchivedPictureWithoutWordsIsEmptyAndReportedOnce) {
    manager_->LoadSkins(two_skins());
    const auto blank = manager_->FindSkin("metal")->GetBitmap("blank", kPictureModeNormal);
    ASSERT_TRUE(blank);
    EXPECT_TRUE(blank->picture().empty());
    ui::PixelSurface surface(2, 2);
    surface.fill(ui::rgb(1, 2, 3));
    ui::DeviceContext dc(surface);
    blank->picture().Draw(dc, 0, 0, 2, 2, 0, 0);
    blank->picture().Draw(dc, 0, 0, 2, 2, 0, 0);
    EXPECT_EQ(surface.colour_at(1, 1), ui::rgb(1, 2, 3));
    ASSERT_EQ(MessageSink::instance().count(), 1u);
    EXPECT_EQ(MessageSink::instance().last(), "ERROR: trying to draw non initialised bmp");
}

TEST_F(ArchivedSkinsTest, NamesTheArchiveLacksComeFromTheFolders) {
    std::ofstream(root_ / "metal" / "led.bmp", std::ios::binary) << one_pixel_bmp(0, 0, 200);
    manager_->LoadSkins(two_skins());
    const auto led = manager_->FindSkin("metal")->GetBitmap("led", kPictureModeNormal);
    ASSERT_TRUE(led);
    EXPECT_FALSE(led->from_archive());
    EXPECT_EQ(led->picture().words()[0] >> 8, ui::rgb(0, 0, 200));
}

TEST_F(ArchivedSkinsTest, ArchivedCategoriesFollowThoseOfTheRootsGlobalDescription) {
    std::ofstream(root_ / "global.txt") << "FONT_CATEGORY tty\nfont-size 20\n"
                                           "FONT_CATEGORY plug\nfont-size 9\n";
    manager_->LoadSkins(two_skins());
    vl::gui::SkinInfo& metal = *manager_->FindSkin("metal");
    ASSERT_EQ(metal.font_categories().size(), 3u);
    EXPECT_EQ(metal.font_categories()[2].face, "Courier New");
    EXPECT_EQ(metal.font_categories()[2].colour, 0x00F000u);
    // The first of a name is the one found.
    EXPECT_EQ(metal.FindFontCategory("tty").size, 20);
    EXPECT_EQ(metal.FindFontCategory("plug").size, 9);
    // The skin without archived categories has the root's alone.
    EXPECT_EQ(manager_->FindSkin("default")->font_categories().size(), 2u);
}

TEST_F(ArchivedSkinsTest, ATintedControlGetsTheTintMapOfAnArchivedPicture) {
    manager_->LoadSkins(two_skins());
    vl::gui::SkinInfo& metal = *manager_->FindSkin("metal");
    const auto tint = metal.GetBitmap("knob", kPictureModeTintMap);
    ASSERT_TRUE(tint);
    ASSERT_TRUE(tint->picture().is_tint_map());
    EXPECT_EQ(tint->geometry.last_frame, 2);
    // (255 + 0 + 0) / 3 for red; the two others hold no colour.
    EXPECT_EQ(std::vector<uint8_t>(tint->picture().tint().begin(), tint->picture().tint().end()),
              (std::vector<uint8_t>{85, 0, 0}));
    EXPECT_EQ(metal.GetBitmap("knob", kPictureModeTintMap), tint);
    EXPECT_EQ(metal.GetBitmap("knob", kPictureModeNormal)->mode(), kPictureModeNormal);
    ui::PixelSurface surface(1, 3);
    surface.fill(ui::rgb(0, 0, 0));
    ui::DeviceContext dc(surface);
    tint->picture().DrawTinted(dc, 0, 0, 1, 3, 0, 0, ui::rgb(0, 200, 100));
    EXPECT_EQ(surface.colour_at(0, 0), ui::rgb(0, (85 * 200) >> 8, (85 * 100) >> 8));
    EXPECT_EQ(surface.colour_at(0, 1), ui::rgb(0, 0, 0));
    EXPECT_TRUE(MessageSink::instance().messages().empty());
}

}  // namespace
