// The text button: a press sets its parameter to 1 and a release back to 0 (mouse and space bar
// alike), its text shows the state in the on or off colour, and its menu mapper runs its action
// on the release; a read-only button ignores presses.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "document/doc_ob.h"
#include "gui/panel/text_button.h"
#include "tests/gui/skinned_panel.h"

namespace {

using namespace skinned_panel;

constexpr ui::ColourRef kOn = ui::rgb(255, 64, 64);
constexpr ui::ColourRef kOff = ui::rgb(64, 64, 255);

// Records the commands a menu mapper sends it.
class Target : public CDocOb {
public:
    void OnCommand(int hint, int id) override { commands.emplace_back(hint, id); }
    std::vector<std::pair<int, int>> commands;
};

class TextButton : public SkinnedPanel {
protected:
    CMyTextButton* make() {
        auto* button =
            new CMyTextButton("Help", {0, 0, 2, 2}, kOn, kOff,
                              std::make_unique<control_mapper_bmc_menu>(
                                  control_mapper_bmc_menu::kHelp, &target, nullptr, nullptr));
        button->Watch(&state);
        return place(button, 10, 10);
    }
    Target target;
    Volts state{"0", DT_BOOL};
};

TEST_F(TextButton, APressSetsItsParameterAndTheReleaseRunsTheMappersAction) {
    CMyTextButton* button = make();
    EXPECT_EQ(button->TextColour(), kOff);
    display.press(12, 12, 0);
    EXPECT_EQ(state.get_text(), "1");
    EXPECT_EQ(button->TextColour(), kOn);
    EXPECT_TRUE(target.commands.empty());
    display.release(12, 12, 0);
    EXPECT_EQ(state.get_text(), "0");
    EXPECT_EQ(button->TextColour(), kOff);
    // Help: command 34921 with hint 512.
    EXPECT_EQ(target.commands, (std::vector<std::pair<int, int>>{{512, 34921}}));

    button->SetFocus();
    display.key_down(CMyTextButton::kKeySpace, 0);
    EXPECT_EQ(state.get_text(), "1");
    display.key_up(CMyTextButton::kKeySpace, 0);
    EXPECT_EQ(state.get_text(), "0");
    EXPECT_EQ(target.commands.size(), 2u);
}

TEST_F(TextButton, ItsTextIsDrawnInTheColourOfItsState) {
    CMyTextButton* button = make();
    auto count = [&](auto test) {
        int n = 0;
        const ui::Rect r = button->WindowRect();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += test(at(x, y)) ? 1 : 0;
        return n;
    };
    auto reddish = [](ui::ColourRef c) { return ui::red_of(c) > 200 && ui::green_of(c) < 120; };
    EXPECT_EQ(count(reddish), 0);
    state.set_text("1");
    display.idle();
    EXPECT_GT(count(reddish), 5);
}

TEST_F(TextButton, AReadOnlyButtonIgnoresPresses) {
    CMyTextButton* button = make();
    button->SetFlags(VF_READ_ONLY, true);
    display.press(12, 12, 0);
    display.release(12, 12, 0);
    EXPECT_EQ(state.get_text(), "0");
    EXPECT_TRUE(target.commands.empty());
}

}  // namespace
