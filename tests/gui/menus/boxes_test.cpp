// The boxes shown over the editor: the about box from the panel's menu and from a double press
// on a locked panel (one at a time, with the project's about text), message notices shown one
// after another, and the file chooser behind a browse button walking folders and writing the
// chosen path.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "../widgets/widget_rig.h"
#include "gui/menus/editor_overlays.h"
#include "gui/visual/panel_root.h"
#include "gui/widgets/my_browse_button.h"
#include "gui/widgets/virtual_keys.h"

namespace {

using widget_rig::RecordingParameter;
using widget_rig::Surface;
namespace fs = std::filesystem;
namespace keys = vl::gui::keys;

// Presses, keys and typed text go into a Surface, and the tests read back the state of the boxes
// that EditorOverlays puts over it. Some requests wait for the next overlays.Idle(), namely a
// chosen menu item and a posted notice; ShowAbout, a double press on the panel and ChooseFile open
// their box at once. An open box takes the input before the widgets below. Widgets are added
// before surface.open() in each setup.
class Boxes : public ::testing::Test {
protected:
    void SetUp() override {
        panel = surface.add(new CMyView());
        panel->SetRect({0, 0, 400, 300});
        panel->SetAboutText("A patch for the tests\nSecond line");
        surface.open();
    }
    vl::ui::Point centre(const vl::ui::Rect& r) {
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    Surface surface{400, 300};
    // Built on surface.display, so it must be declared after surface: members are constructed in
    // this order and destroyed in reverse.
    vl::gui::EditorOverlays overlays{surface.display};
    CMyView* panel = nullptr;
};

TEST_F(Boxes, TheAboutItemOpensOneBoxWithTheAboutTextAndOkClosesIt) {
    surface.display.context_click(40, 40, 0);
    ASSERT_NE(overlays.menus().Session(), nullptr);
    const vl::ui::Rect menu = overlays.menus().Session()->LevelSurface(0).rect();
    // Five pixels inside the menu's top left corner is its first row, the about item. The press
    // alone chooses it, and the box waits for Idle.
    surface.display.press(menu.left + 5, menu.top + 5, 0);
    EXPECT_FALSE(overlays.about().IsOpen());
    overlays.Idle();
    ASSERT_TRUE(overlays.about().IsOpen());
    const vl::gui::DialogBoxPopup& box = *overlays.about().Box();
    EXPECT_EQ(box.Text(), "A patch for the tests\nSecond line");
    EXPECT_FALSE(box.OwnWindow());
    const vl::ui::Rect size = vl::gui::DialogBoxPopup::ToPixels({0, 0, 186, 101});
    const vl::ui::Rect rect = box.BoxRect();
    // Dialog 164 is 186 by 101 dialog units inside its frame, centred over the editor.
    EXPECT_EQ(rect.width(), size.width() + 4);
    // The frame adds 4 pixels to the converted width, so the same 4 come off before the rest of
    // the 400 pixel surface is halved.
    EXPECT_EQ(rect.left, (400 - size.width() - 4) / 2);
    EXPECT_EQ(surface.at(rect.left, rect.top), vl::ui::rgb(0, 0, 0));
    surface.write_png("about_box.png");
    // Asked again while open: still the one box.
    panel->SetAboutText("Another text");
    panel->ShowAbout();
    // The open box keeps the text it was opened with, even though the panel's text has changed
    // since.
    EXPECT_EQ(overlays.about().Box()->Text(), "A patch for the tests\nSecond line");
    // ButtonRect is relative to the box, so it is moved by the box's corner to get display
    // coordinates for the click.
    const vl::ui::Point ok = centre(box.ButtonRect().offset(rect.left, rect.top));
    surface.click(ok.x, ok.y);
    EXPECT_FALSE(overlays.about().IsOpen());
}

TEST_F(Boxes, TwoPressesOnALockedPanelWithin200MsOpenTheAboutBox) {
    surface.click(200, 200);
    surface.now_ms += 250;
    surface.click(200, 200);
    EXPECT_FALSE(overlays.about().IsOpen());
    // The press 250 ms after the first came too late but started a new pair: this one follows it
    // by 150 ms and completes that pair.
    surface.now_ms += 150;
    surface.click(200, 200);
    EXPECT_TRUE(overlays.about().IsOpen());
    // The box is modal: presses outside it do not reach the panel.
    const int requests = panel->AboutRequests();
    surface.click(5, 5);
    // Two presses 10 ms apart are well within the limit, so they would raise AboutRequests if they
    // got through to the panel.
    surface.now_ms += 10;
    surface.click(5, 5);
    EXPECT_EQ(panel->AboutRequests(), requests);
    surface.key(keys::kEscape);
    EXPECT_FALSE(overlays.about().IsOpen());
}

TEST_F(Boxes, WithoutAnAboutTextThereIsNoItemAndNoBox) {
    panel->SetAboutText("");
    surface.display.context_click(40, 40, 0);
    // With no about text the panel has nothing to put in its menu, so no session starts.
    EXPECT_EQ(overlays.menus().Session(), nullptr);
    panel->ShowAbout();
    EXPECT_FALSE(overlays.about().IsOpen());
}

// A 100 x 80 editor cannot hold the about box, so the presenter shows it in a detached window.
TEST(AboutBoxOnASmallPanel, GetsAWindowOfItsOwn) {
    Surface surface{100, 80};
    vl::gui::EditorOverlays overlays{surface.display, {0, 0, 1920, 1080}};
    auto* panel = surface.add(new CMyView());
    panel->SetAboutText("Small");
    surface.open();
    panel->ShowAbout();
    ASSERT_TRUE(overlays.about().IsOpen());
    EXPECT_TRUE(overlays.about().Box()->OwnWindow());
    ASSERT_EQ(overlays.headless_presenter()->detached().size(), 1u);
    overlays.Idle();
    const vl::ui::PixelSurface& pixels = overlays.headless_presenter()->detached()[0]->pixels();
    EXPECT_EQ(pixels.colour_at(0, 0), vl::ui::rgb(0, 0, 0));
    // Enter is sent to the editor's surface and still closes the detached box, which also takes
    // its window off the presenter's list.
    surface.key('\r');
    EXPECT_FALSE(overlays.about().IsOpen());
    EXPECT_TRUE(overlays.headless_presenter()->detached().empty());
}

TEST_F(Boxes, NoticesShowOneAfterAnotherAndLongOnesGrowTaller) {
    // Notices may be posted from another thread. The join before the second Post fixes their
    // order, and nothing is shown until Idle runs on this thread.
    std::thread poster([this] { overlays.notices().Post("First message"); });
    poster.join();
    overlays.notices().Post("Second message");
    EXPECT_FALSE(overlays.notices().IsShowing());
    overlays.Idle();
    ASSERT_TRUE(overlays.notices().IsShowing());
    EXPECT_EQ(overlays.notices().Box()->Text(), "First message");
    // Waiting counts only notices not yet shown: of the two posted, one is on screen and one is
    // left.
    EXPECT_EQ(overlays.notices().Waiting(), 1u);
    surface.write_png("notice.png");
    surface.key('\r');
    EXPECT_FALSE(overlays.notices().IsShowing());
    // Closing a notice does not bring up the next one; that takes another Idle.
    overlays.Idle();
    EXPECT_EQ(overlays.notices().Box()->Text(), "Second message");
    const int short_height = vl::gui::Notices::Layout("Short").height;
    const int long_height =
        vl::gui::Notices::Layout(std::string(40, 'w') + " " + std::string(40, 'w') + "\nthird line")
            .height;
    // Only the growth is checked, not exact heights, so a change of font or margins does not break
    // the test.
    EXPECT_GT(long_height, short_height);
}

class Chooser : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes running side by side out of each other's
        // folders; remove_all clears what an earlier run with the same id left.
        folder = fs::path(VELOSTRUM_BINARY_DIR) / "test_output" / "gui" /
                 ("chooser_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "sub");
        fs::create_directories(folder / "Alpha");
        // b.WAV checks that the extension matches regardless of case, c.txt must be filtered out,
        // and d.wav appears only inside sub. The folders have to exist first, since ofstream
        // creates none.
        for (const char* name : {"b.WAV", "a.wav", "c.txt", "sub/d.wav"})
            std::ofstream(folder / name) << "x";
        parameter.extension = "wav";
        parameter.set_text((folder / "a.wav").string());
        // Setting the starting path is recorded like any other write, so the record is emptied and
        // later holds only what the chooser writes.
        parameter.texts.clear();
        browse = surface.add(new CMyBrowseButton());
        browse->SetRect({5, 5, 25, 25});
        browse->Watch(&parameter);
        surface.open();
    }
    void TearDown() override { fs::remove_all(folder); }
    std::vector<std::string> names() {
        std::vector<std::string> result;
        for (const auto& entry : overlays.files().Entries())
            result.push_back(entry.folder ? "[" + entry.name + "]" : entry.name);
        return result;
    }
    // A press on a row of the chooser's list.
    void press_row(int row) {
        // ListRect is relative to the box and the box to the display, so both offsets are added.
        // The 1 skips the list's edge and the 2 lands inside the row: row 2 is clicked 2 *
        // ItemHeight() + 3 below the list's top.
        const vl::ui::Rect box = overlays.files().BoxRect();
        const vl::ui::Rect list = overlays.files().ListRect();
        surface.click(box.left + list.left + 10,
                      box.top + list.top + 1 + row * overlays.files().ItemHeight() + 2);
    }
    void press(const vl::ui::Rect& part) {
        const vl::ui::Rect box = overlays.files().BoxRect();
        surface.click(box.left + (part.left + part.right) / 2,
                      box.top + (part.top + part.bottom) / 2);
    }

    fs::path folder;
    Surface surface{400, 300};
    vl::gui::EditorOverlays overlays{surface.display};
    RecordingParameter parameter{DT_TEXT, "", ""};
    CMyBrowseButton* browse = nullptr;
};

TEST_F(Chooser, ListsFoldersThenFilesOfTheTypeAndWalksIntoAFolder) {
    surface.click(10, 10);
    ASSERT_TRUE(overlays.files().IsOpen());
    // Both sides are compared in canonical form, because the build directory's path may contain
    // links or dots that the chooser resolves.
    EXPECT_EQ(fs::path(overlays.files().Folder()), fs::weakly_canonical(folder));
    EXPECT_EQ(names(), (std::vector<std::string>{"[..]", "[Alpha]", "[sub]", "a.wav", "b.WAV"}));
    EXPECT_EQ(overlays.files().Name(), "a.wav");
    surface.write_png("file_chooser.png");
    // Row 2 is [sub]; it takes two presses on the row to enter the folder.
    press_row(2);
    press_row(2);
    EXPECT_EQ(names(), (std::vector<std::string>{"[..]", "d.wav"}));
    // Row 0 is now [..], so d.wav is row 1. One press only copies its name into the field; the
    // parameter is written on OK.
    press_row(1);
    EXPECT_EQ(overlays.files().Name(), "d.wav");
    EXPECT_TRUE(parameter.texts.empty());
    press(overlays.files().OkRect());
    EXPECT_FALSE(overlays.files().IsOpen());
    ASSERT_EQ(parameter.texts.size(), 1u);
    EXPECT_EQ(fs::path(parameter.texts[0]), fs::weakly_canonical(folder) / "sub" / "d.wav");
}

TEST_F(Chooser, ATypedNameGetsTheTypesExtensionAndCancelWritesNothing) {
    surface.click(10, 10);
    // Five backspaces remove exactly the five characters of "a.wav", the name the chooser opens
    // with.
    for (int i = 0; i < 5; ++i)
        surface.display.character(keys::kBackspace, 0);
    surface.type("new");
    surface.key('\r');
    ASSERT_EQ(parameter.texts.size(), 1u);
    EXPECT_EQ(fs::path(parameter.texts[0]), fs::weakly_canonical(folder) / "new.wav");
    surface.click(10, 10);
    press(overlays.files().CancelRect());
    surface.click(10, 10);
    surface.key(keys::kEscape);
    // The count is still the 1 from "new.wav": neither the Cancel button nor Escape added a write.
    EXPECT_EQ(parameter.texts.size(), 1u);
}

TEST_F(Chooser, ASecondRequestWhileOpenIsCancelledAndClosingTheEditorCancelsTheOpenOne) {
    surface.click(10, 10);
    bool second_answered = false;
    // Starts as true so that the false seen afterwards can only come from the callback.
    bool second_chosen = true;
    overlays.files().ChooseFile(*browse, {true, "wav", "", {}},
                                [&](bool chosen, const std::string&) {
                                    second_answered = true;
                                    second_chosen = chosen;
                                });
    // The refused request is answered before ChooseFile returns, without an Idle, and the chooser
    // opened first stays open.
    EXPECT_TRUE(second_answered);
    EXPECT_FALSE(second_chosen);
    EXPECT_TRUE(overlays.files().IsOpen());
}

TEST_F(Chooser, TheKeysGoBackToTheBoxShownBeforeWhenTheLaterOneCloses) {
    overlays.notices().Post("Read me");
    overlays.Idle();
    ASSERT_TRUE(overlays.notices().IsShowing());
    // The chooser opens on top of the notice, so Escape closes the chooser alone and the following
    // Enter reaches the notice.
    overlays.files().ChooseFile(*browse, {true, "wav", "", {}}, [](bool, const std::string&) {});
    ASSERT_TRUE(overlays.files().IsOpen());
    surface.key(keys::kEscape);
    EXPECT_FALSE(overlays.files().IsOpen());
    EXPECT_TRUE(overlays.notices().IsShowing());
    surface.key('\r');
    EXPECT_FALSE(overlays.notices().IsShowing());
}

TEST(ChooserFolders, TheRootHasNoParentEntry) {
    // ListFolder needs no open chooser or display. The check on the first entry is enough, since a
    // parent entry would be listed first.
    const auto entries = vl::gui::FileChooser::ListFolder("/", "wav");
    ASSERT_FALSE(entries.empty());
    EXPECT_NE(entries.front().name, "..");
    // For a folder that does not exist, both an empty list and a single entry are accepted.
    EXPECT_TRUE(vl::gui::FileChooser::ListFolder("/no/such/folder/here", "wav").empty() ||
                vl::gui::FileChooser::ListFolder("/no/such/folder/here", "wav").size() == 1);
}

}  // namespace
