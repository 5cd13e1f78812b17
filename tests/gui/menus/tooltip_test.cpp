// Tooltips: shown after the hover delay below the pointer with the visual's tooltip text,
// wrapped at 128 pixels, gone when the pointer leaves, on a press and after the show time;
// visuals without VF_TOOLTIP show none, and a button shows its parent's text.
#include <gtest/gtest.h>

#include "../widgets/widget_rig.h"
#include "gui/menus/editor_popup_presenter.h"
#include "gui/menus/tooltips.h"
#include "gui/visual/paint_object.h"
#include "gui/widgets/my_button.h"
#include "gui/widgets/my_edit.h"
#include "platform/ui/system_colours.h"

namespace {

using vl::gui::TooltipController;
using widget_rig::RecordingParameter;
using widget_rig::Surface;

class TipPanel : public CPaintObject {
public:
    TipPanel() {
        rect_ = {100, 80, 200, 140};
        SetFlags(VF_TOOLTIP, true);
    }
    // Closing deletes the owned button.
    ~TipPanel() override { Close(); }
    ChildList* Children() override { return &children_; }
    std::string GetTooltipText() override { return "panel tip"; }

private:
    // Members are destroyed after the destructor's body has run, so the Close() there still finds
    // this list intact. Left to a base class destructor, the call would come too late.
    ChildList children_;
};

class Tooltips : public ::testing::Test {
protected:
    void SetUp() override {
        // This field watches the parameter and so shows the parameter's hint as its tip, while the
        // second field watches nothing.
        edit = surface.add(new CMyEdit({10, 10, 90, 30}, DT_TEXT));
        edit->Watch(&parameter);
        plain = surface.add(new CMyEdit({10, 40, 90, 60}, DT_TEXT));
        panel = surface.add(new TipPanel());
        // The button's rectangle is relative to the panel at (100, 80), so on the surface it
        // covers 110 to 140 across and 90 to 110 down.
        auto* button = new CMyButton("B", {10, 10, 40, 30}, nullptr);
        button->SetFlags(VF_OWNED, true);
        panel->AdoptChild(button, false);
        surface.open();
    }
    // Moves the test clock on and then runs one idle step, in which the controller checks its
    // delays. The tests call wait(0) after a move so that the delay starts from the new pointer
    // position before any time passes.
    void wait(int64_t ms) {
        surface.now_ms += ms;
        tips.Idle();
    }

    Surface surface{240, 180};
    vl::gui::EditorPopupPresenter presenter{surface.display};
    // Declared after the surface and the presenter because it is built from both; it is also
    // destroyed before them.
    TooltipController tips{surface.display, presenter};
    RecordingParameter parameter{DT_TEXT, "", "x"};
    CMyEdit* edit = nullptr;
    CMyEdit* plain = nullptr;
    TipPanel* panel = nullptr;
};

TEST_F(Tooltips, ARestingPointerShowsTheTextAfterTheDelayBelowIt) {
    surface.display.move(30, 20, 0);
    tips.Idle();
    // One millisecond short of the delay shows nothing, and the single millisecond after it does,
    // which pins the limit exactly.
    wait(TooltipController::kInitialDelayMs - 1);
    EXPECT_FALSE(tips.IsShown());
    wait(1);
    ASSERT_TRUE(tips.IsShown());
    EXPECT_EQ(tips.ShownLines(), std::vector<std::string>{"hint"});
    const vl::ui::Rect rect = tips.ShownRect();
    EXPECT_EQ(rect.left, 30);
    // The tip's left edge is at the pointer's x, and its top is 20 pixels below the pointer's y of
    // 20.
    EXPECT_EQ(rect.top, 40);
    EXPECT_EQ(surface.at(rect.left + 1, rect.top + 1),
              vl::ui::system_colour(vl::ui::SystemColour::info_background));
    surface.write_png("tooltip.png");
    // Moving within the same field keeps it; leaving it takes it away.
    surface.display.move(50, 22, 0);
    wait(10);
    EXPECT_TRUE(tips.IsShown());
    surface.display.move(150, 20, 0);
    wait(10);
    EXPECT_FALSE(tips.IsShown());
}

TEST_F(Tooltips, APressEndsTheTipUntilThePointerLeavesAndTheShowTimeEndsItToo) {
    surface.display.move(30, 20, 0);
    wait(0);
    wait(TooltipController::kInitialDelayMs);
    ASSERT_TRUE(tips.IsShown());
    surface.display.press(30, 20, 0);
    surface.display.release(30, 20, 0);
    EXPECT_FALSE(tips.IsShown());
    // Three times the delay passes with the pointer still on the field, so a press holds the tip
    // back for as long as the pointer stays and doesn't merely restart the delay.
    wait(TooltipController::kInitialDelayMs * 3);
    EXPECT_FALSE(tips.IsShown());
    // Out and back in: the delay starts again, then the tip goes by itself.
    surface.display.move(150, 20, 0);
    wait(0);
    surface.display.move(30, 20, 0);
    wait(0);
    wait(TooltipController::kInitialDelayMs);
    ASSERT_TRUE(tips.IsShown());
    // The show time is counted from the moment the tip appeared, without any further pointer
    // movement.
    wait(TooltipController::kAutoPopMs);
    EXPECT_FALSE(tips.IsShown());
}

TEST_F(Tooltips, AVisualWithoutTheFlagShowsNoneAndAButtonShowsItsParentsText) {
    EXPECT_EQ(vl::gui::tooltip_tool_at(surface.display, {30, 50}).target, nullptr);
    surface.display.move(30, 50, 0);
    wait(0);
    wait(TooltipController::kInitialDelayMs * 2);
    EXPECT_FALSE(tips.IsShown());
    const vl::gui::TooltipTool on_button = vl::gui::tooltip_tool_at(surface.display, {115, 95});
    EXPECT_EQ(on_button.text, "panel tip");
    // The button borrows the panel's text but remains a target of its own, so the text alone
    // doesn't tell the two apart. The point (180, 130) lies in the panel outside the button and
    // gives the panel itself.
    EXPECT_NE(on_button.target, panel);
    EXPECT_EQ(vl::gui::tooltip_tool_at(surface.display, {180, 130}).target, panel);
}

TEST_F(Tooltips, MovingFromOneTipToAnotherShowsTheNextSooner) {
    surface.display.move(30, 20, 0);
    wait(0);
    wait(TooltipController::kInitialDelayMs);
    ASSERT_TRUE(tips.IsShown());
    surface.display.move(180, 130, 0);
    wait(0);
    // The old tip goes as soon as the pointer is over another target; the next one then needs only
    // the reshow delay instead of the initial one.
    EXPECT_FALSE(tips.IsShown());
    wait(TooltipController::kReshowDelayMs);
    ASSERT_TRUE(tips.IsShown());
    EXPECT_EQ(tips.ShownLines(), std::vector<std::string>{"panel tip"});
}

TEST_F(Tooltips, LongTextsWrapAt128Pixels) {
    // Changed after the field began to watch the parameter, so the tip must use the hint as it is
    // when shown.
    parameter.hint =
        "The level of the echo on the right channel, from silent to as loud as the dry sound";
    surface.display.move(30, 20, 0);
    wait(0);
    wait(TooltipController::kInitialDelayMs);
    ASSERT_TRUE(tips.IsShown());
    EXPECT_GT(tips.ShownLines().size(), 2u);
    // The wrap width limits the text; the 6 extra pixels allow for the frame and margins around
    // it.
    EXPECT_LE(tips.ShownRect().width(), vl::gui::kTooltipWrapWidth + 6);
    surface.write_png("tooltip_wrapped.png");
}

TEST(WrapText, BreaksBetweenWordsKeepsLongWordsAndLineBreaks) {
    auto font = vl::ui::Font::create({"MS Sans Serif", 11});
    // Measured with the font itself so that the cases hold whatever its letter widths are: two
    // words fit exactly at this width and must break at one pixel less.
    const int space = font->text_extent("aaaa aaaa").width;
    struct Case {
        std::string text;
        int width;
        std::vector<std::string> lines;
    };
    // A word wider than the limit stays whole on its own line, a line break in the text splits it
    // even where there is room, and an empty text gives no lines at all, not one empty line.
    const std::vector<Case> cases = {
        {"aaaa aaaa aaaa", space, {"aaaa aaaa", "aaaa"}},
        {"aaaa aaaa", space - 1, {"aaaa", "aaaa"}},
        {"aaaaaaaaaaaaaaaaaaaa", 10, {"aaaaaaaaaaaaaaaaaaaa"}},
        {"one\ntwo", 500, {"one", "two"}},
        {"", 100, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vl::gui::wrap_text(*font, c.text, c.width), c.lines) << c.text;
}

}  // namespace
