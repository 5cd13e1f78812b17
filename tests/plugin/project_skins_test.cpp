// A project that carries two skins with pictures, made through the document API, loads headless
// through the plug-in's own load path, which hands its skins to the skin manager, whose pictures
// then draw to the values the blend arithmetic gives, and the containers offer the skins as "Skin"
// choices.
#include <gtest/gtest.h>

#include <filesystem>

#include "document/container.h"
#include "document/skin_info.h"
#include "gui/skins/skin_manager.h"
#include "platform/archive.h"
#include "platform/message_sink.h"
#include "platform/ui/png_file.h"
#include "plugin/velostrum_doc_base.h"
#include "plugin_test_support.h"

namespace {

using namespace plugin_test;
namespace fs = std::filesystem;
namespace ui = vl::ui;
using vl::gui::kPictureModeNormal;
using vl::gui::SkinManager;

uint32_t opaque_word(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) << 8 | uint32_t(g) << 16 | uint32_t(b) << 24;
}

// A picture record of a given size whose words come from the position.
template <typename WordAt>
std::unique_ptr<CAnimBitmap> picture(const char* name, int width, int height, bool transparency,
                                     WordAt word_at) {
    std::vector<uint32_t> words;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            words.push_back(word_at(x, y));
    auto record = std::make_unique<CAnimBitmap>();
    record->SetPicture(name, width, height, std::move(words), transparency);
    return record;
}

// metal: a 16 x 8 gradient "background" stored opaque, and a "knob_med" of three 4 x 4 frames
// stacked down: opaque red, green at t = 128 (premultiplied: 127), and clear.
// default: a flat grey "background" whose t bytes must not count (stored without transparency).
StoredSkinList two_skins() {
    StoredSkinList skins;
    auto metal = std::make_unique<SkinInfo>("metal");
    metal->AddPicture(picture("background", 16, 8, false, [](int x, int y) {
        return opaque_word(uint8_t(x * 16), uint8_t(y * 32), 100);
    }));
    auto knob = picture("knob_med", 4, 12, true, [](int, int y) -> uint32_t {
        if (y < 4)
            return opaque_word(255, 0, 0);
        if (y < 8)
            return 128u | uint32_t((255 * 128) >> 8) << 16;
        return 255u;
    });
    knob->frame_width = 4;
    knob->frame_height = 4;
    knob->last_frame = 2;
    metal->AddPicture(std::move(knob));
    metal->AddFontCategory(std::make_unique<SkinFontInfo>("tty", "Courier New", 11, 0x00F000));
    skins.Add(std::move(metal));
    auto def = std::make_unique<SkinInfo>("default");
    def->AddPicture(picture("background", 16, 8, false,
                            [](int, int) { return opaque_word(60, 60, 60) | 0x80; }));
    skins.Add(std::move(def));
    return skins;
}

class ProjectSkins : public ::testing::Test {
protected:
    void SetUp() override {
        vl::MessageSink::instance().set_echo(false);
        vl::MessageSink::instance().clear();
    }
};

TEST_F(ProjectSkins, TwoArchivedSkinsLoadHeadlessAndTheirPicturesDraw) {
    Scratch scratch;
    {
        const std::unique_ptr<DocumentProjectServices> maker = make_test_services();
        const std::unique_ptr<CContainer> root = make_project_root({}, maker->Registry());
        ProjectSettings settings = make_settings();
        settings.skins_stored = 1;
        const StoredSkinList skins = two_skins();
        vl::Archive ar = vl::Archive::writing();
        ar.set_context(&maker->Registry());
        ProjectHeader::Write(ar, settings, vl::Archive::kCurrentFileVersion, {}, &skins);
        ar.write_object(root.get());
        write_bytes(scratch.Path("skinned.dat"), ar.take_bytes());
    }

    // The application holds the skin manager before it reads its project.
    SkinManager& manager = SkinManager::Acquire();
    manager.set_skins_root(scratch.path() + "/");
    const std::unique_ptr<DocumentProjectServices> services = make_test_services();
    CVelostrumDocVST doc(*services);
    ASSERT_TRUE(doc.LoadPluginProject(scratch.Path("skinned.so")))
        << vl::MessageSink::instance().last();
    ASSERT_EQ(services->StoredSkins().Skins().size(), 2u);

    EXPECT_EQ(manager.skin_names(), (std::vector<std::string>{"metal", "default"}));

    // The containers' "Skin" choices are the project's skins; a new container uses "default".
    CContainer* top = top_container_of(*dynamic_cast<CContainer*>(doc.Root()));
    ASSERT_NE(top, nullptr);
    generic_parameter* skin = top->FindParameter("Skin");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->choice_list(), "metal,default");
    EXPECT_EQ(skin->maximum(), 1);
    EXPECT_EQ(skin->get_text(), "1");
    skin->set_text("0");
    EXPECT_EQ(top->SkinName(), "metal");

    // A 32 x 8 panel: metal's background on the left, default's on the right, metal's knob
    // frames over them.
    vl::gui::SkinInfo& metal = *manager.FindSkin(top->SkinName());
    vl::gui::SkinInfo& def = *manager.FindSkin("nothing of that name");
    ASSERT_EQ(def.name(), "default");
    ui::PixelSurface panel(32, 8);
    panel.fill(ui::rgb(255, 255, 255));
    ui::DeviceContext dc(panel);
    const auto background = metal.GetBitmap("background", kPictureModeNormal);
    const auto plain = def.GetBitmap("background", kPictureModeNormal);
    const auto knob = metal.GetBitmap("knob_med", kPictureModeNormal);
    ASSERT_TRUE(background && plain && knob);
    EXPECT_NE(background, plain);
    background->picture().Draw(dc, 0, 0, 16, 8, 0, 0);
    plain->picture().Draw(dc, 16, 0, 16, 8, 0, 0);
    const int frame = knob->geometry.frame_height;
    ASSERT_EQ(knob->geometry.last_frame, 2);
    for (int n = 0; n <= knob->geometry.last_frame; ++n)
        knob->picture().Draw(dc, 2 + 10 * n, 2, knob->geometry.frame_width, frame, 0, n * frame);
    const fs::path png = fs::path(VELOSTRUM_BINARY_DIR) / "test_output" / "plugin";
    fs::create_directories(png);
    EXPECT_TRUE(ui::write_png(panel, (png / "project_skins.png").string()));

    // The background's words stand as they were stored.
    EXPECT_EQ(panel.colour_at(0, 0), ui::rgb(0, 0, 100));
    EXPECT_EQ(panel.colour_at(15, 7), ui::rgb(240, 224, 100));
    EXPECT_EQ(panel.colour_at(1, 1), ui::rgb(16, 32, 100));
    EXPECT_EQ(panel.colour_at(16, 0), ui::rgb(60, 60, 60));
    EXPECT_EQ(panel.colour_at(31, 7), ui::rgb(60, 60, 60));
    // Frame 0 is opaque red at x 2..5.
    EXPECT_EQ(panel.colour_at(2, 2), ui::rgb(255, 0, 0));
    EXPECT_EQ(panel.colour_at(5, 5), ui::rgb(255, 0, 0));
    EXPECT_EQ(panel.colour_at(6, 2), ui::rgb(96, 64, 100));
    // Frame 1 at x 12..15 over the gradient: c + (under x 128) >> 8 per component.
    EXPECT_EQ(panel.colour_at(12, 2),
              ui::rgb((192 * 128) >> 8, 127 + ((64 * 128) >> 8), (100 * 128) >> 8));
    // Frame 2 is clear: default's grey shows through at x 22..25.
    EXPECT_EQ(panel.colour_at(22, 2), ui::rgb(60, 60, 60));
    // Nothing was looked for on disk, nothing reported.
    EXPECT_TRUE(vl::MessageSink::instance().messages().empty());
    SkinManager::Release();
}

}  // namespace
