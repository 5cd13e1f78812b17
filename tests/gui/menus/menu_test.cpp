// Context and choice menus as overlays: shown at the click, the command delivered to the target
// in the idle step after the menu closed, dismissed by a press outside or Escape, walked by keys,
// submenus opening beside their item, and a list taller than the editor in a window of its own
// that scrolls.
#include <gtest/gtest.h>

#include "../widgets/widget_rig.h"
#include "gui/menus/choice_menu.h"
#include "gui/menus/editor_popup_presenter.h"
#include "gui/menus/menu_overlays.h"
#include "gui/visual/paint_object.h"
#include "gui/widgets/virtual_keys.h"
#include "gui/widgets/widget_look.h"

namespace {

using widget_rig::RecordingParameter;
using widget_rig::Surface;
namespace keys = vl::gui::keys;
namespace look = vl::gui::widget_look;

struct Command {
    int id, x, y;
    bool operator==(const Command&) const = default;
};

// A panel object with a menu of its own that records the commands it gets (in a list that
// outlives it).
class MenuTarget : public CPaintObject {
public:
    explicit MenuTarget(std::vector<Command>& commands) : commands(commands) {
        rect_ = {0, 0, 200, 150};
    }
    void AddContextMenuItems(CMenu* menu, int, int) override {
        contextObject = this;
        menu->AppendMenu(100, "First");
        menu->AppendMenu(101, "Second");
        if (with_submenu) {
            CMenu& sub = menu->InsertSubMenu(2, "More");
            sub.AppendMenu(200, "Deep");
        }
        if (with_checked)
            menu->AppendMenu(102, "Sustain Seg", true);
    }
    void OnCommand(int id, int x, int y) override { commands.push_back({id, x, y}); }
    std::vector<Command>& commands;
    bool with_submenu = false;
    bool with_checked = false;
};

class Menus : public ::testing::Test {
protected:
    void SetUp() override {
        CWndOb::menuPresenter = &overlays;
        target = surface.add(new MenuTarget(commands));
        surface.open();
    }
    void TearDown() override { CWndOb::menuPresenter = nullptr; }
    int row_height() const { return overlays.Session()->LevelView(0).item_height(); }
    vl::ui::Rect menu_rect() const { return overlays.Session()->LevelSurface(0).rect(); }

    std::vector<Command> commands;
    Surface surface{200, 150};
    vl::gui::EditorPopupPresenter presenter{surface.display, {-200, -300, 1000, 700}};
    vl::gui::MenuOverlays overlays{presenter};
    MenuTarget* target = nullptr;
};

TEST_F(Menus, AChosenItemReachesItsTargetInTheIdleStepAfterTheMenuClosed) {
    surface.display.context_click(30, 40, 0);
    ASSERT_NE(overlays.Session(), nullptr);
    const vl::ui::Rect rect = menu_rect();
    EXPECT_EQ(rect.left, 30);
    EXPECT_EQ(rect.top, 40);
    EXPECT_FALSE(overlays.Session()->LevelSurface(0).own_window());
    EXPECT_EQ(surface.at(rect.left, rect.top), vl::ui::rgb(0, 0, 0));
    EXPECT_EQ(surface.at(rect.left + 3, rect.top + 3), look::window_background());
    surface.write_png("context_menu.png");
    surface.display.press(rect.left + 5, rect.top + 1 + row_height() + 2, 0);
    EXPECT_EQ(overlays.Session(), nullptr);
    EXPECT_TRUE(commands.empty());
    // The panel shows again where the menu was.
    EXPECT_EQ(surface.at(rect.left + 3, rect.top + 3), vl::ui::rgb(0, 96, 64));
    overlays.Idle();
    EXPECT_EQ(commands, (std::vector<Command>{{101, 30, 40}}));
    EXPECT_FALSE(surface.top.Menu().has_value());
}

TEST_F(Menus, APressOutsideOrEscapeDismissesWithoutACommand) {
    surface.display.context_click(30, 40, 0);
    surface.display.press(190, 5, 0);
    EXPECT_EQ(overlays.Session(), nullptr);
    EXPECT_FALSE(surface.top.Menu().has_value());
    surface.display.context_click(30, 40, 0);
    surface.key(keys::kEscape);
    EXPECT_EQ(overlays.Session(), nullptr);
    overlays.Idle();
    EXPECT_TRUE(commands.empty());
}

TEST_F(Menus, KeysWalkTheItemsAndEnterChooses) {
    surface.display.context_click(150, 120, 0);
    // Near the corner the menu opens up and to the left of the point.
    EXPECT_EQ(menu_rect().right, 150);
    EXPECT_EQ(menu_rect().bottom, 120);
    surface.key(keys::kDown);
    surface.key(keys::kDown);
    surface.key(keys::kUp);
    surface.key('\r');
    overlays.Idle();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, 100);
}

TEST_F(Menus, ACheckedItemShowsATickLeftOfItsTextAndOthersNone) {
    target->with_checked = true;
    surface.display.context_click(20, 10, 0);
    ASSERT_NE(overlays.Session(), nullptr);
    const vl::ui::Rect rect = menu_rect();
    const int height = row_height();
    // The tick's 7 by 7 box in the check column of a row.
    auto tick_pixels = [&](int row, vl::ui::ColourRef ink) {
        const int left = rect.left + 1 + 2 + (vl::gui::MenuSession::kCheckWidth - 7) / 2;
        const int top = rect.top + 1 + row * height + (height - 7) / 2;
        int count = 0;
        for (int y = top; y < top + 7; ++y)
            for (int x = left; x < left + 7; ++x)
                count += surface.at(x, y) == ink;
        return count;
    };
    surface.write_png("checked_menu.png");
    EXPECT_EQ(tick_pixels(2, look::window_text()), 21);
    EXPECT_EQ(tick_pixels(0, look::window_text()), 0);
    EXPECT_EQ(tick_pixels(1, look::window_text()), 0);
    // Its shape: the low point on the third column, the tip at the top right.
    const int left = rect.left + 1 + 2 + (vl::gui::MenuSession::kCheckWidth - 7) / 2;
    const int top = rect.top + 1 + 2 * height + (height - 7) / 2;
    EXPECT_EQ(surface.at(left + 2, top + 6), look::window_text());
    EXPECT_EQ(surface.at(left + 6, top), look::window_text());
    EXPECT_EQ(surface.at(left, top), look::window_background());
    EXPECT_EQ(surface.at(left + 6, top + 6), look::window_background());
    // Highlighted, the tick takes the selection's text colour.
    surface.key(keys::kUp);
    EXPECT_EQ(tick_pixels(2, look::selection_text()), 21);
    surface.key('\r');
    overlays.Idle();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, 102);
}

TEST_F(Menus, ASubmenuOpensBesideItsItemAndItsItemsChoose) {
    target->with_submenu = true;
    surface.display.context_click(20, 20, 0);
    const vl::ui::Rect top = menu_rect();
    const int y = top.top + 1 + 2 * row_height() + 2;
    surface.display.move(top.left + 5, y, 0);
    ASSERT_EQ(overlays.Session()->LevelCount(), 2);
    const vl::ui::Rect sub = overlays.Session()->LevelSurface(1).rect();
    EXPECT_EQ(sub.left, top.right);
    EXPECT_EQ(sub.top, top.top + 1 + 2 * row_height());
    surface.write_png("submenu.png");
    // Left closes the submenu again; Right reopens it with its first item ready.
    surface.key(keys::kLeft);
    EXPECT_EQ(overlays.Session()->LevelCount(), 1);
    surface.key(keys::kRight);
    EXPECT_EQ(overlays.Session()->LevelCount(), 2);
    surface.key('\r');
    overlays.Idle();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, 200);
}

TEST_F(Menus, AChoiceListTallerThanTheEditorGetsAWindowOfItsOwnThatScrolls) {
    RecordingParameter programs{DT_ENUM, "range 0,127", "0"};
    vl::gui::show_choice_menu(*target, {10, 10}, programs);
    ASSERT_NE(overlays.Session(), nullptr);
    ASSERT_EQ(presenter.detached().size(), 1u);
    const vl::gui::ItemListView& view = overlays.Session()->LevelView(0);
    EXPECT_EQ(view.count(), 128);
    EXPECT_TRUE(view.scrolls());
    const vl::ui::Rect rect = presenter.detached()[0]->rect();
    EXPECT_EQ(rect.height(), 1000);
    EXPECT_EQ(rect.top, -300);
    presenter.Idle();
    EXPECT_EQ(presenter.detached()[0]->pixels().colour_at(0, 0), vl::ui::rgb(0, 0, 0));
    // Keys reach it through the editor; the last program is offered too.
    surface.key(keys::kEnd);
    EXPECT_EQ(view.highlighted(), 127);
    EXPECT_EQ(view.top() + view.visible_rows(), 128);
    surface.key(keys::kHome);
    // A press on its fourth row, in its own coordinates.
    presenter.detached()[0]->Mouse(vl::gui::MouseMessage::press,
                                   {10, 1 + 3 * view.item_height() + 2}, 0, 0);
    EXPECT_TRUE(presenter.detached().empty());
    overlays.Idle();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, vl::gui::kFirstChoiceCommand + 3);
}

TEST_F(Menus, AWindowThatGoesWhileItsCommandWaitsGetsNothing) {
    surface.display.context_click(30, 40, 0);
    // Enter with nothing highlighted chooses nothing.
    surface.key('\r');
    EXPECT_FALSE(overlays.HasPendingCommand());
    surface.key(keys::kDown);
    surface.key('\r');
    EXPECT_TRUE(overlays.HasPendingCommand());
    surface.top.Close();
    EXPECT_FALSE(overlays.HasPendingCommand());
    overlays.Idle();
    EXPECT_TRUE(commands.empty());
}

TEST(ChoiceMenu, OffersEveryEntryUpToTheMaximumAndNoIdPastTheRoutedRange) {
    struct Case {
        const char* list;
        size_t entries;
    };
    for (const Case& c : {Case{"A,B,C", 3}, Case{"Only", 1}, Case{"range 0,127", 128},
                          Case{"range 0,999", 201}, Case{"", 0}}) {
        RecordingParameter parameter{DT_ENUM, c.list, "0"};
        const CMenu menu = vl::gui::build_choice_menu(parameter);
        ASSERT_EQ(menu.items().size(), c.entries) << c.list;
        if (c.entries > 0) {
            EXPECT_EQ(menu.items().front().id, vl::gui::kFirstChoiceCommand);
            EXPECT_LE(menu.items().back().id, vl::gui::kLastChoiceCommand);
        }
    }
    RecordingParameter named{DT_ENUM, "Lo=0,Hi", "0"};
    EXPECT_EQ(vl::gui::build_choice_menu(named).items()[1].text, "Hi");
}

}  // namespace
