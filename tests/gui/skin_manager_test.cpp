// The skin registry and one skin's disk side: lookup with its fallback and notice, font
// categories from "global.txt", pictures from the skin's folder or "default", each missing
// picture reported once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "gui/skin_font_selector.h"
#include "gui/skins/skin_manager.h"
#include "platform/message_sink.h"

namespace {

using namespace vl;
using namespace vl::gui;
namespace fs = std::filesystem;

// The smallest 24-bit picture: one pixel of the given colour.
void write_pixel_bmp(const fs::path& path, ui::ColourRef colour) {
    // Only the colour bytes near the end vary. They go in the order blue, green, red, and the zero
    // after them fills the pixel row up to four bytes.
    const uint8_t bytes[58] = {'B',
                               'M',
                               58,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               54,
                               0,
                               0,
                               0,
                               40,
                               0,
                               0,
                               0,
                               1,
                               0,
                               0,
                               0,
                               1,
                               0,
                               0,
                               0,
                               1,
                               0,
                               24,
                               0,
                               0,
                               0,
                               0,
                               0,
                               4,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               ui::blue_of(colour),
                               ui::green_of(colour),
                               ui::red_of(colour),
                               0};
    // The stream is a temporary, so the file is flushed and closed when this statement ends and
    // can be read at once. Binary mode keeps the bytes unchanged.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), 58);
}

// Gives each test an empty skins folder and an acquired manager. Tests write their files first and
// add the skins afterwards, so the files are in place whenever a skin comes to read them.
class SkinManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders.
        root_ = fs::temp_directory_path() /
                ("vl_skins_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left, so that no old
        // picture or description is found.
        fs::remove_all(root_);
        fs::create_directories(root_ / "Default");
        fs::create_directories(root_ / "metal");
        manager_ = &SkinManager::Acquire();
        // The root is passed with its closing slash; the missing picture's message shows the
        // folder name joined straight onto it.
        manager_->set_skins_root(root_.string() + "/");
        MessageSink::instance().set_echo(false);
        // The sink is shared by the whole process, so messages of an earlier test would upset the
        // counts below.
        MessageSink::instance().clear();
    }
    void TearDown() override {
        // Pairs with Acquire() in SetUp(). The manager is let go before its folder is deleted, and
        // manager_ must not be used after this.
        SkinManager::Release();
        fs::remove_all(root_);
    }
    // Returns the skin the manager holds under that name, which need not be the one made here: for
    // a name already taken it is the earlier skin.
    SkinInfo& add(const char* name) {
        return manager_->AddSkin(std::make_unique<SkinInfo>(*manager_, name, 0));
    }
    fs::path root_;
    SkinManager* manager_ = nullptr;
};

TEST_F(SkinManagerTest, FindSkinFallsBackToDefaultElseTheFirst) {
    SkinInfo& a = add("a");
    SkinInfo& def = add("Default");
    SkinInfo& b = add("b");
    // "B" finds "b", so skin names are compared without regard to case.
    EXPECT_EQ(manager_->FindSkin("B"), &b);
    EXPECT_EQ(manager_->FindSkin("nothing"), &def);
    EXPECT_EQ(manager_->SkinAt(0), &a);
    // Indexes outside the list, here -1 and one past the end, give the same fallback as an unknown
    // name. "Default" is chosen although it is second in the list.
    EXPECT_EQ(manager_->SkinAt(-1), &def);
    EXPECT_EQ(manager_->SkinAt(3), &def);
    EXPECT_EQ(manager_->skin_names(), (std::vector<std::string>{"a", "Default", "b"}));
}

TEST_F(SkinManagerTest, WithoutADefaultTheFirstSkinServes) {
    SkinInfo& a = add("a");
    add("b");
    EXPECT_EQ(manager_->FindSkin("nothing"), &a);
    // Index 7 in a list of two, with no "Default", ends at the first skin.
    EXPECT_EQ(manager_->SkinAt(7), &a);
}

TEST_F(SkinManagerTest, TheNoticeIsBuiltOncePerMissingNameInARow) {
    add("a");
    manager_->FindSkin("x");
    EXPECT_EQ(manager_->last_notice(), "Can't find skin 'x'. Using a");
    manager_->FindSkin("y");
    EXPECT_EQ(manager_->last_notice(), "Can't find skin 'y'. Using a");
    add("z");
    // A new notice would have read 'Y'; the small 'y' in the next check shows that the old text
    // was kept. Adding "z" in between does not make the manager forget the name.
    manager_->FindSkin("Y");  // same missing name as before: no new notice
    EXPECT_EQ(manager_->last_notice(), "Can't find skin 'y'. Using a");
    // "x" was reported before, but "y" came in between. Only the latest missing name is
    // remembered, so the notice is built again.
    manager_->FindSkin("x");
    EXPECT_EQ(manager_->last_notice(), "Can't find skin 'x'. Using a");
}

TEST_F(SkinManagerTest, ASecondSkinOfTheSameNameIsDropped) {
    SkinInfo& first = add("metal");
    // The names differ only in case and count as the same. The second object is not registered,
    // and the caller gets the first.
    EXPECT_EQ(&add("METAL"), &first);
    EXPECT_EQ(manager_->skin_names().size(), 1u);
}

TEST_F(SkinManagerTest, FontCategoriesFromTheSkinsOrTheDefaultGlobalDescription) {
    // The file name and the category are written with capitals on purpose: the file is still
    // found, and the category is reached by its lower-case name.
    std::ofstream(root_ / "metal" / "Global.txt") << "FONT_CATEGORY Control_Label\nfont-size 15\n";
    std::ofstream(root_ / "Default" / "global.txt") << "FONT_CATEGORY tty\nfont-color #00FF00\n";
    SkinInfo& metal = add("metal");
    // This skin has no folder of its own, so its categories come from the description in
    // "Default".
    SkinInfo& plain = add("plain");
    EXPECT_EQ(metal.FindFontCategory("control_label").size, 15);
    // Category names are stored in lower case and compared exactly.
    EXPECT_EQ(&metal.FindFontCategory("Control_Label"), &fallback_font_category());
    EXPECT_EQ(plain.FindFontCategory("tty").colour, 0x00FF00u);
    // The description of "tty" gives only a colour; face and size fall back to Arial 12. Comparing
    // with the manager's own lookup shows that both give the same font.
    EXPECT_EQ(plain.GetFont("tty"), manager_->fonts().find("Arial", 12).font());
}

TEST_F(SkinManagerTest, PicturesFromTheSkinsFolderThenDefault) {
    write_pixel_bmp(root_ / "metal" / "Knob.bmp", ui::rgb(1, 2, 3));
    write_pixel_bmp(root_ / "Default" / "led.bmp", ui::rgb(4, 5, 6));
    write_pixel_bmp(root_ / "button.bmp", ui::rgb(7, 8, 9));
    SkinInfo& metal = add("metal");
    const auto knob = metal.GetBitmap("knob", kPictureModeNormal);
    ASSERT_TRUE(knob);
    // The colour sits in the upper 24 bits of a picture word, so the shift drops the low byte
    // before the comparison.
    EXPECT_EQ(knob->picture().words()[0] >> 8, ui::rgb(1, 2, 3));
    // A second request returns the very same picture object and does not load another.
    EXPECT_EQ(metal.GetBitmap("knob", kPictureModeNormal), knob);
    const auto led = metal.GetBitmap("led", kPictureModeNormal);
    ASSERT_TRUE(led);
    EXPECT_EQ(led->picture().words()[0] >> 8, ui::rgb(4, 5, 6));
    // The tint map of a name is a picture of its own.
    const auto tint = metal.GetBitmap("knob", kPictureModeTintMap);
    ASSERT_TRUE(tint);
    EXPECT_NE(tint, knob);
    EXPECT_TRUE(tint->picture().is_tint_map());
    // Knob, led and the tint map of knob make three. The repeated request for knob adds none, and
    // the led taken from "Default" is kept with the skin that asked for it.
    EXPECT_EQ(metal.pictures().size(), 3u);
    // The "global" skin looks in the root itself.
    SkinInfo& global = add("global");
    ASSERT_TRUE(global.GetBitmap("button", kPictureModeNormal));
    // Finding a picture in the second place is no error: the led was absent from "metal", yet
    // nothing was reported.
    EXPECT_TRUE(MessageSink::instance().messages().empty());
}

TEST_F(SkinManagerTest, AMissingPictureIsReportedOnceWithTheLastPathTried) {
    SkinInfo& metal = add("metal");
    EXPECT_FALSE(metal.GetBitmap("knob_sm", kPictureModeNormal));
    EXPECT_FALSE(metal.GetBitmap("knob_sm", kPictureModeNormal));
    // Both requests fail, but the second adds no message. The assertion stops the test here if
    // there is none to read.
    ASSERT_EQ(MessageSink::instance().count(), 1u);
    // The path is that of the last try, in the default folder and not in "metal". It is reported
    // with its backslash as built, although the root uses slashes.
    EXPECT_EQ(MessageSink::instance().last(), "Error Loading Image.  Check this file exists: " +
                                                  root_.string() + "/default\\knob_sm.bmp");
}

TEST_F(SkinManagerTest, FontSelectorTakesTheSkinsCategoryOrItsFallback) {
    std::ofstream(root_ / "metal" / "global.txt")
        << "FONT_CATEGORY control_edit\nfont-size 10\nfont-color 1234\n";
    SkinInfo& metal = add("metal");
    ui::PixelSurface surface(4, 4);
    ui::DeviceContext dc(surface);
    SkinFontSelector edit(metal, dc, "control_edit", ui::text_align::left);
    // A colour without "#" is read as a decimal number, unlike the "#00FF00" form used in the font
    // category test.
    EXPECT_EQ(dc.text_colour(), 1234u);
    EXPECT_EQ(dc.font(), manager_->fonts().find("Arial", 10).font());
    // Restored before the next selector is made on the same device context, so the two do not
    // overlap.
    edit.Restore();
    SkinFontSelector missing(metal, dc, "tty", ui::text_align::left);
    // No description here defines "tty", so the fallback category serves: white in System 12. A
    // category that exists but names no face gets Arial instead, as above.
    EXPECT_EQ(dc.text_colour(), 0xFFFFFFu);
    EXPECT_EQ(dc.font(), manager_->fonts().find("System", 12).font());
    missing.Restore();
}

}  // namespace
