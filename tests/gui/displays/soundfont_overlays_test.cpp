// The SoundFont controls inside an open editor's overlays: "[LOAD]" opens the editor's own file
// chooser and a file chosen there loads the bank through the document (a cancel changes
// nothing); the arrow rows open drawn menus whose chosen entry reaches the control once the
// menu has closed.
#include <gtest/gtest.h>

#include <string>

#include "gui/menus/editor_overlays.h"
#include "gui/widgets/virtual_keys.h"
#include "module_docs/soundfont/ctl_sample_play2.h"
#include "tests/gui/displays/displays_rig.h"

namespace displays_gui_test {
namespace {

namespace keys = vl::gui::keys;

// Each test shows one player control in a display panel and drives it through display_ with
// presses, keys and typed characters. overlays_ is built on that same display, so an open chooser
// or menu takes the input. Results reach player_ by two routes: a file name is applied as soon as
// Enter closes the chooser, a menu choice only at the next overlays_.Idle(). The bank must exist
// at this path, because two tests assert that Bank() is not null after loading it.
const std::string kBankPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class SoundfontInEditor : public DisplayPanel {
protected:
    void SetUp() override {
        player_ = Add<Ctl_SamplePlay2>("Soundfont Player");
        ASSERT_NE(player_, nullptr);
        Show(*player_, {100, 56});
    }
    void Click(int x, int y) {
        Press(x, y);
        Release(x, y);
        display_.idle();
    }
    void Key(int code) {
        display_.key_down(code, 0);
        display_.key_up(code, 0);
    }
    void Type(const std::string& text) {
        for (char c : text)
            display_.character(static_cast<unsigned char>(c), 0);
    }
    void ClearName() {
        for (size_t i = 0; i < overlays_.files().Name().size() + 1; ++i)
            display_.character(keys::kBackspace, 0);
    }

    vl::gui::EditorOverlays overlays_{display_};
    Ctl_SamplePlay2* player_ = nullptr;
};

TEST_F(SoundfontInEditor, LoadOpensTheEditorsChooserAndTheChosenBankLoads) {
    Click(5, 48);
    ASSERT_TRUE(overlays_.files().IsOpen());
    ClearName();
    Type(kBankPath);
    // Typing changes only the chooser's name field; the bank stays null until Enter confirms it.
    EXPECT_EQ(player_->Bank(), nullptr);
    Key('\r');
    EXPECT_FALSE(overlays_.files().IsOpen());
    ASSERT_NE(player_->Bank(), nullptr);
    EXPECT_EQ(player_->FileName(), kBankPath);
    // Program -1 gives a text that begins with the bank's path; only that prefix is compared,
    // whatever follows it.
    EXPECT_EQ(player_->FormatProgramValue(-1).substr(0, kBankPath.size()), kBankPath);
}

TEST_F(SoundfontInEditor, ACancelledChoiceLeavesTheBankAsItWas) {
    Click(5, 48);
    ASSERT_TRUE(overlays_.files().IsOpen());
    ClearName();
    Type("/nowhere/else.sf2");
    Key(keys::kEscape);
    EXPECT_FALSE(overlays_.files().IsOpen());
    EXPECT_EQ(player_->Bank(), nullptr);
    EXPECT_EQ(player_->FileName(), "");
}

TEST_F(SoundfontInEditor, TheChannelArrowOpensADrawnMenuAndTheChoiceLandsAfterItCloses) {
    player_->set_text(kBankPath);
    ASSERT_NE(player_->Bank(), nullptr);
    display_.idle();
    Click(96, 5);
    const vl::gui::MenuSession* session = overlays_.menus().Session();
    ASSERT_NE(session, nullptr);
    const vl::gui::ItemListView& view = session->LevelView(0);
    ASSERT_EQ(view.count(), 16);
    EXPECT_EQ(view.items()[2], "Chan  3");
    // The first Down lands on row 0, so three of them end on row 2.
    for (int i = 0; i < 3; ++i)
        Key(keys::kDown);
    EXPECT_EQ(view.highlighted(), 2);
    Key('\r');
    EXPECT_EQ(overlays_.menus().Session(), nullptr);
    // Enter closes the session but leaves the channel at 0; Idle then delivers row 2, shown as
    // "Chan  3", as the zero-based channel 2.
    EXPECT_EQ(player_->CurrentChannel(), 0);
    overlays_.Idle();
    EXPECT_EQ(player_->CurrentChannel(), 2);
}

TEST_F(SoundfontInEditor, ADismissedMenuChoosesNothing) {
    player_->set_text(kBankPath);
    display_.idle();
    Click(96, 5);
    ASSERT_NE(overlays_.menus().Session(), nullptr);
    Key(keys::kDown);
    Key(keys::kEscape);
    // Idle runs before the check so that a choice still waiting for delivery would show up as a
    // changed channel.
    overlays_.Idle();
    EXPECT_EQ(overlays_.menus().Session(), nullptr);
    EXPECT_EQ(player_->CurrentChannel(), 0);
}

}  // namespace
}  // namespace displays_gui_test
