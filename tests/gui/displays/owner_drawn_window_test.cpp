// The owner-drawn window: what it hands its display (paint, the mouse between its own press and
// release, keys, menu items), its size, and its repaint on notification 28.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/notification_codes.h"
#include "gui/visual/popup_menu.h"
#include "module_docs/displays/ctl_freq_resp.h"
#include "tests/gui/displays/displays_rig.h"

namespace displays_gui_test {
namespace {

// A display that records what reaches it and paints one red square.
class RecordingDisplay : public hasOwnerDrawn {
public:
    explicit RecordingDisplay(CDocOb& owner, std::vector<std::string>& log)
        : hasOwnerDrawn(owner), log_(log) {}
    void OnLButtonDown(CMyOwnerDrawn&, int, int x, int y) override { Log("down", x, y); }
    void OnLButtonUp(CMyOwnerDrawn&, int, int x, int y) override { Log("up", x, y); }
    void OnMouseMove(CMyOwnerDrawn&, int, int x, int y) override { Log("move", x, y); }
    void OnKeyDown(CMyOwnerDrawn&, int key, int, int) override { Log("key down", key, 0); }
    void OnKeyUp(CMyOwnerDrawn&, int key, int, int) override { Log("key up", key, 0); }
    void Paint(CMyOwnerDrawn&, vl::ui::DeviceContext& dc) override {
        ++paints;
        dc.fill_solid_rect({2, 2, 6, 6}, vl::ui::rgb(255, 0, 0));
    }
    void AddContextMenuItems(CMyOwnerDrawn&, CMenu& menu, int, int) override {
        menu.AppendMenu(34990, "Display item");
    }
    int paints = 0;

private:
    void Log(const char* what, int a, int b) {
        log_.push_back(std::string(what) + " " + std::to_string(a) + "," + std::to_string(b));
    }
    std::vector<std::string>& log_;
};

// A module whose own menu has one item.
class MenuModule : public CDocOb {
public:
    void AddMenuItems(CMenu* menu, int, int) override { menu->AppendMenu(34916, "Module item"); }
    void OnCommand(int, int id) override { commands.push_back(id); }
    std::vector<int> commands;
};

class OwnerDrawnWindow : public DisplayPanel {
protected:
    void SetUp() override {
        root_view_ = std::make_unique<CVelostrumViewVST>();
        root_view_->SetDisplay(&display_);
        root_view_->SetRect({0, 0, kSurfaceWidth, kSurfaceHeight});
        frame_ = new ModuleFrame(module_, {kOrigin.x, kOrigin.y, kOrigin.x + 40, kOrigin.y + 30});
        frame_->SetFlags(VF_OWNED, true);
        auto display = std::make_unique<RecordingDisplay>(module_, log_);
        recorder_ = display.get();
        window_ = hasOwnerDrawn::CreateDisplayWindow(std::move(display), frame_);
        AdoptIntoPanel(frame_);
        display_.paint_all();
    }
    // The module below goes before the panel the fixture closes.
    void TearDown() override { Close(); }

    MenuModule module_;
    std::vector<std::string> log_;
    RecordingDisplay* recorder_ = nullptr;
};

TEST_F(OwnerDrawnWindow, TakesItsDisplaysSizeFlagsAndPaintsOverTheDarkBackground) {
    EXPECT_EQ(window_->GetRect(), (vl::ui::Rect{0, 0, 100, 100}));
    EXPECT_EQ(window_->GetPreferredSize().width, 100);
    EXPECT_TRUE(window_->HasFlags(VF_MENU_FROM_PARENT | VF_FILL_HEIGHT | VF_FILL_WIDTH));
    EXPECT_TRUE(window_->HasFlags(VF_OWNED));
    ASSERT_TRUE(window_->HasWindow());
    EXPECT_EQ(window_->window()->screen_origin(), kOrigin);
    EXPECT_EQ(At(3, 3), vl::ui::rgb(255, 0, 0));
    EXPECT_EQ(At(10, 10), Background());
    EXPECT_EQ(At(99, 99), Background());
    EXPECT_GE(recorder_->paints, 1);
}

TEST_F(OwnerDrawnWindow, RepaintsOnTwentyEightButNotOnAValueChange) {
    display_.idle();
    const int before = recorder_->paints;
    module_.Notify(NC_VALUE_CHANGED, 0);
    EXPECT_FALSE(display_.idle());
    EXPECT_EQ(recorder_->paints, before);
    module_.Notify(NC_CONTENT_CHANGED, 0);
    EXPECT_TRUE(display_.idle());
    EXPECT_EQ(recorder_->paints, before + 1);
}

TEST_F(OwnerDrawnWindow, SeesTheMouseOnlyBetweenItsOwnPressAndRelease) {
    Move(5, 5, 0);
    Press(7, 8);
    Move(12, 13);
    // Released outside the window: the window holds the capture, so the display hears of it.
    Release(150, 120);
    Move(9, 9, 0);
    EXPECT_EQ(log_, (std::vector<std::string>{"down 7,8", "move 12,13", "up 150,120"}));
    EXPECT_EQ(CVisualOb::GetCaptureOwner(), nullptr);
    // The click selected the module the frame shows.
    EXPECT_TRUE(module_.IsSelected());
}

TEST_F(OwnerDrawnWindow, KeysReachTheDisplayOnceItHasTheFocusThenTheKeyListener) {
    display_.key_down('A', 0);
    EXPECT_TRUE(log_.empty());
    Press(1, 1);
    Release(1, 1);
    log_.clear();
    display_.key_down('A', 0);
    display_.key_up('A', 0);
    EXPECT_EQ(log_, (std::vector<std::string>{"key down 65,0", "key up 65,0"}));
}

TEST_F(OwnerDrawnWindow, ContextMenuHoldsTheDisplaysItemsBeforeTheModulesAndRunsThem) {
    display_.context_click(kOrigin.x + 10, kOrigin.y + 10, 0);
    const auto& menu = root_view_->Menu();
    ASSERT_TRUE(menu.has_value());
    ASSERT_EQ(menu->items().size(), 2u);
    EXPECT_EQ(menu->items()[0].text, "Display item");
    EXPECT_EQ(menu->items()[1].text, "Module item");
    // The display's item is the document object's command, as the module's own item is.
    EXPECT_TRUE(root_view_->ChooseMenuItem(34990));
    display_.context_click(kOrigin.x + 10, kOrigin.y + 10, 0);
    EXPECT_TRUE(root_view_->ChooseMenuItem(34916));
    EXPECT_EQ(module_.commands, (std::vector<int>{34990, 34916}));
}

TEST_F(OwnerDrawnWindow, ADocumentObjectThatGoesLeavesAWindowThatPaintsOnlyItsBackground) {
    module_.Notify(NC_OBJECT_DYING, 0);
    const int before = recorder_->paints;
    display_.paint_all();
    Press(3, 3);
    Release(3, 3);
    EXPECT_EQ(recorder_->paints, before);
    EXPECT_EQ(At(3, 3), Background());
    EXPECT_TRUE(log_.empty());
}

// A display that gives no size of its own gets 100 x 100.
TEST_F(DisplayPanel, TheResponseTestKeepsTheDefaultSize) {
    auto& response = Keep<Ctl_FreqResp>();
    EXPECT_EQ(vl::gui::MakeOwnerDrawnDisplay(response)->GetSize().width, 100);
    EXPECT_EQ(vl::gui::MakeOwnerDrawnDisplay(response)->GetSize().height, 100);
    CUG plain;
    EXPECT_EQ(vl::gui::MakeOwnerDrawnDisplay(plain), nullptr);
}

}  // namespace
}  // namespace displays_gui_test
