// The program row's text buttons on a skinned panel: FILE and COPY draw their text in olive over
// what lies behind them, act on the release, FILE's bank menu opens below it and the item chosen
// there reaches the container, COPY asks the container for the program copy command.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "document/control_mapper.h"
#include "document/doc_ob.h"
#include "gui/program_row/program_row_text_button.h"
#include "tests/gui/skinned_panel.h"

namespace {

using namespace skinned_panel;

// Records the commands that reach it as the row's container.
class Target : public CDocOb {
public:
    void OnCommand(int hint, int id) override { commands.emplace_back(hint, id); }
    std::vector<std::pair<int, int>> commands;
};

using Commands = std::vector<std::pair<int, int>>;

class ProgramRowText : public SkinnedPanel {
protected:
    ProgramRowTextButton* make(const char* text, int kind) {
        return place(new ProgramRowTextButton(text, kind, target), 20, 30);
    }
    void click(CVisualOb* button) {
        const ui::Rect r = button->WindowRect();
        display.press(r.left + 3, r.top + 3, 0);
        display.release(r.left + 3, r.top + 3, 0);
    }
    int count(CVisualOb* button, ui::ColourRef colour) {
        display.idle();
        int n = 0;
        const ui::Rect r = button->WindowRect();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += at(x, y) == colour ? 1 : 0;
        return n;
    }
    Target target;
};

TEST_F(ProgramRowText, ItsTextIsOliveOverThePanelWithNothingOfItsOwnBehind) {
    const ui::ColourRef behind = at(5, 5);
    ProgramRowTextButton* file = make("FILE", control_mapper_bmc_menu::kBankMenu);
    EXPECT_EQ(file->TextColour(), ui::rgb(100, 100, 0));
    const ui::Rect r = file->WindowRect();
    EXPECT_GT(r.width(), 10);
    EXPECT_GT(count(file, ui::rgb(100, 100, 0)), 10);
    // Every other pixel of its rectangle is the panel's, or a blend of text and panel.
    int panel_pixels = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const ui::ColourRef c = at(x, y);
            EXPECT_EQ(ui::blue_of(c), ui::blue_of(behind)) << x << "," << y;
            panel_pixels += c == behind ? 1 : 0;
        }
    EXPECT_GT(panel_pixels, r.width() * r.height() / 2);
}

TEST_F(ProgramRowText, FileOpensTheBankMenuOnTheReleaseAndTheChosenItemReachesTheContainer) {
    ProgramRowTextButton* file = make("FILE", control_mapper_bmc_menu::kBankMenu);
    const ui::Rect r = file->WindowRect();
    display.press(r.left + 3, r.top + 3, 0);
    EXPECT_FALSE(root.Menu().has_value());
    display.release(r.left + 3, r.top + 3, 0);
    ASSERT_TRUE(root.Menu().has_value());
    std::vector<std::pair<int, std::string>> items;
    for (const CMenu::Item& item : root.Menu()->items())
        items.emplace_back(item.id, item.text);
    EXPECT_EQ(items, (std::vector<std::pair<int, std::string>>{{34909, "Load Bank"},
                                                               {34910, "Save Bank"},
                                                               {34911, "Load Inst"},
                                                               {34912, "Save Inst"}}));
    ASSERT_TRUE(root.ChooseMenuItem(34911));
    EXPECT_EQ(target.commands, (Commands{{128, 34911}}));
}

TEST_F(ProgramRowText, CopyAsksTheContainerForTheProgramCopyCommand) {
    ProgramRowTextButton* copy = make(" COPY", control_mapper_bmc_menu::kCopyPrograms);
    click(copy);
    EXPECT_FALSE(root.Menu().has_value());
    EXPECT_EQ(target.commands, (Commands{{128, 32788}}));
}

}  // namespace
