// The drop-down list: entries from the choice list in list order, the entry of the value chosen
// (the first when none matches), choosing by mouse and keys writing "%d", the open list hanging
// below the box over everything else and scrolling when long, refilling on a list change, and
// the parameter's description as its tooltip.
#include <gtest/gtest.h>

#include "gui/widgets/my_combobox.h"
#include "gui/widgets/widget_look.h"
#include "widget_rig.h"

namespace {

using widget_rig::RecordingParameter;
using widget_rig::Surface;
namespace look = vl::gui::widget_look;

constexpr int kDown = 40;
constexpr int kUp = 38;
constexpr int kF4 = 115;
constexpr int kEscape = 27;

class Combo : public ::testing::Test {
protected:
    void open(const std::string& choices, const std::string& value) {
        parameter = std::make_unique<RecordingParameter>(DT_ENUM, choices, value);
        combo = surface.add(new CMyCombobox({10, 10, 110, 30}));
        combo->Watch(parameter.get());
        surface.open();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const CMyCombobox::Entry& entry : combo->Entries())
            result.push_back(entry.name + "=" + std::to_string(entry.value));
        return result;
    }
    Surface surface{240, 200};
    std::unique_ptr<RecordingParameter> parameter;
    CMyCombobox* combo = nullptr;
};

TEST_F(Combo, EntriesFollowTheChoiceListAndTheValueSelectsOne) {
    open("Off,Low=5,High", "5");
    EXPECT_EQ(names(), (std::vector<std::string>{"Off=0", "Low=5", "High=6"}));
    EXPECT_EQ(combo->SelectedIndex(), 1);
    EXPECT_TRUE(combo->HasFlags(VF_TOOLTIP));
    EXPECT_EQ(combo->GetTooltipText(), "hint");
}

TEST_F(Combo, AValueNoEntryCarriesShowsTheFirstAndChoosingItWritesItsValue) {
    open("Saw=3,Square=7", "42");
    EXPECT_EQ(combo->SelectedIndex(), 0);
    surface.click(50, 20);
    ASSERT_TRUE(combo->IsDroppedDown());
    // The first row of the list, just below the box.
    surface.click(50, 33);
    EXPECT_FALSE(combo->IsDroppedDown());
    EXPECT_EQ(parameter->texts, std::vector<std::string>{"3"});
}

TEST_F(Combo, TheOpenListHangsBelowTheBoxAtMost100PixelsAndScrollsWhenLong) {
    open("range 1,40", "1");
    surface.click(50, 20);
    ASSERT_TRUE(combo->IsDroppedDown());
    EXPECT_EQ(combo->DropListRect(), (vl::ui::Rect{10, 30, 110, 130}));
    // Its scroll bar's lower arrow scrolls by a row; a wheel notch by three.
    surface.click(105, 125);
    surface.display.wheel(50, 80, -120, 0);
    surface.write_png("combo_open_scrolled.png");
    // The first visible row is now entry 5 (value 5): choosing it writes 5.
    surface.click(50, 33);
    EXPECT_EQ(parameter->texts, std::vector<std::string>{"5"});
}

TEST_F(Combo, AShortListTakesOnlyItsRowsAndIsDrawnOverThePanel) {
    open("A,B", "1");
    surface.click(50, 20);
    const vl::ui::Rect list = combo->DropListRect();
    EXPECT_EQ(list.top, 30);
    EXPECT_LT(list.height(), 100);
    // The chosen entry is highlighted; below the list the panel shows.
    EXPECT_EQ(surface.at(60, list.bottom - 4), look::selection_background());
    EXPECT_EQ(surface.at(60, list.bottom + 4), vl::ui::rgb(0, 96, 64));
}

TEST_F(Combo, KeysStepChooseAndCloseTheList) {
    open("Red,Green,Blue", "0");
    combo->SetFocus();
    surface.key(kDown);
    EXPECT_EQ(parameter->texts, std::vector<std::string>{"1"});
    surface.key(kF4);
    ASSERT_TRUE(combo->IsDroppedDown());
    surface.key(kDown);
    surface.key(kEscape);
    EXPECT_FALSE(combo->IsDroppedDown());
    EXPECT_EQ(parameter->texts.size(), 1u);
    surface.key(kF4);
    surface.key(kUp);
    surface.key('\r');
    EXPECT_EQ(parameter->texts, (std::vector<std::string>{"1", "0"}));
    // A character selects the next entry beginning with it.
    surface.type("b");
    EXPECT_EQ(parameter->texts.back(), "2");
}

TEST_F(Combo, AChangedListKeepsTheValueWhenItStillExistsElseTheFirstEntry) {
    open("A,B,C", "2");
    parameter->set_choices("X=2,Y=9");
    EXPECT_EQ(names(), (std::vector<std::string>{"X=2", "Y=9"}));
    EXPECT_EQ(combo->SelectedIndex(), 0);
    parameter->set_choices("P=5,Q=2");
    EXPECT_EQ(combo->SelectedIndex(), 1);
    parameter->set_choices("M=7,N=8");
    EXPECT_EQ(combo->SelectedIndex(), 0);
    EXPECT_TRUE(parameter->texts.empty());
}

TEST_F(Combo, LosingTheFocusClosesTheList) {
    open("A,B", "0");
    surface.click(50, 20);
    ASSERT_TRUE(combo->IsDroppedDown());
    surface.top.SetFocus();
    EXPECT_FALSE(combo->IsDroppedDown());
}

TEST(ComboUnbound, OpensEmptyWithoutTooltipAndMeasuresByCharacters) {
    Surface surface;
    auto* combo = surface.add(new CMyCombobox({0, 0, 50, 20}));
    surface.open();
    EXPECT_TRUE(combo->Entries().empty());
    EXPECT_FALSE(combo->HasFlags(VF_TOOLTIP));
    combo->SetWidthInChars(10);
    const vl::ui::Size average = combo->Font().average_char;
    EXPECT_EQ(combo->GetPreferredSize(), (vl::ui::Size{10 * average.width, average.height + 8}));
    surface.click(10, 10);
    EXPECT_FALSE(combo->IsDroppedDown());
}

}  // namespace
