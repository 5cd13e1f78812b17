// A module's visual on the panel: its frame at the module's place, sized to its items with the
// border's margin, the title label (transparent, centred) in its font category's colour
// following the title, one pixel
// nudges by the arrow keys, and labels' colours, alignment and measures.
#include <gtest/gtest.h>

#include "document/cug.h"
#include "document/view_kinds.h"
#include "gui/panel/group.h"
#include "gui/panel/module_title.h"
#include "gui/panel/module_visual.h"
#include "gui/panel/text_label.h"
#include "tests/gui/skinned_panel.h"

namespace {

using namespace skinned_panel;

constexpr ui::ColourRef kLabelBackground = 0xFF0000;  // blue, as a new label fills

class ModuleVisual : public SkinnedPanel {
protected:
    Ctl_Wnd* show(CUG& module) {
        auto* frame = new Ctl_Wnd(module, kPanelViewKind);
        panel->AdoptChild(frame, true);
        frame->Open();
        display.idle();
        return frame;
    }
    int count_pixels(const ui::Rect& r, ui::ColourRef colour) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += at(x, y) == colour ? 1 : 0;
        return n;
    }
    // Text is drawn antialiased: its pixels are the label colour blended into the background,
    // so strongly red and weakly blue on the blue fill.
    int count_text_pixels(const ui::Rect& r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += ui::red_of(at(x, y)) > 150 && ui::blue_of(at(x, y)) < 120 ? 1 : 0;
        return n;
    }
};

TEST_F(ModuleVisual, TheFrameSitsAtTheModulesPlaceAroundItsTitle) {
    auto* module = container.AddChild(std::make_unique<CUG>());
    auto* ug = dynamic_cast<CUG*>(module);
    ug->SetTitle("Osc");
    ug->SetRect(VIEW_STRUCTURE, {10, 20, 11, 21});
    Ctl_Wnd* frame = show(*ug);
    CGroup* group = frame->InnerGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->Children()->size(), 1u);
    auto* title = dynamic_cast<CUGWndTitle*>(group->Children()->front());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Text(), "Osc");
    EXPECT_EQ(title->TextColour(), kLabelColour);
    const ui::Size text = title->GetPreferredSize();
    EXPECT_GT(text.width, 6);
    // Gaps 0 in the inner group, a margin of 1 pixel.
    EXPECT_EQ(frame->GetRect(), (ui::Rect{10, 20, 10 + text.width + 1, 20 + text.height + 1}));
    EXPECT_EQ(ug->GetRect(VIEW_PANEL).left, 10);
    const ui::Rect label{10, 20, 10 + text.width, 20 + text.height};
    EXPECT_GT(count_text_pixels(label), 5);
    // On the panel the title is transparent: what lies behind it (no background picture here)
    // shows around the text.
    EXPECT_TRUE(title->Style() & vl::gui::label_style::transparent);
    EXPECT_GT(count_pixels(label, ui::ColourRef(0)), text.width * text.height / 2);
    // No module is a panel control here: no tooltip.
    EXPECT_EQ(frame->GetTooltipText(), "");

    const int before = count_text_pixels(label);
    // The container hears of the new title and the panel builds the frame again.
    ug->SetTitle("Oscillator bank");
    display.idle();
    title = dynamic_cast<CUGWndTitle*>(frame->InnerGroup()->Children()->front());
    EXPECT_EQ(title->Text(), "Oscillator bank");
    EXPECT_GT(count_text_pixels({10, 20, 10 + title->GetPreferredSize().width, 20 + text.height}),
              before);
}

TEST_F(ModuleVisual, TheArrowKeysNudgeASelectedModuleByOnePixel) {
    document.editable = true;
    auto* ug = dynamic_cast<CUG*>(container.AddChild(std::make_unique<CUG>()));
    ug->SetTitle("Osc");
    ug->SetRect(VIEW_STRUCTURE, {16, 16, 17, 17});
    Ctl_Wnd* frame = show(*ug);
    ug->SetSelected(true, true);
    frame->SetFocus();
    struct Case {
        int key;
        int left, top;
    };
    const Case cases[] = {{Ctl_Wnd::kKeyRight, 17, 16},
                          {Ctl_Wnd::kKeyDown, 17, 17},
                          {Ctl_Wnd::kKeyLeft, 16, 17},
                          {Ctl_Wnd::kKeyUp, 16, 16}};
    for (const Case& c : cases) {
        display.key_down(c.key, 0);
        EXPECT_EQ(frame->GetRect().left, c.left);
        EXPECT_EQ(frame->GetRect().top, c.top);
    }
}

TEST_F(ModuleVisual, ATitleShowingTheDisabledMarkLeavesRoomForItsIcon) {
    auto* ug = dynamic_cast<CUG*>(container.AddChild(std::make_unique<CUG>()));
    ug->SetTitle("");
    CUGWndTitle title(*ug);
    panel->AddChild(&title, false);
    title.Open();
    EXPECT_GE(title.GetPreferredSize().width, CUGWndTitle::kMinimumWidth);
    const int plain = title.GetPreferredSize().width;
    title.SetDisabledMark(true);
    EXPECT_EQ(title.GetPreferredSize().width, plain + CUGWndTitle::kSmallIconWidth);
    title.Close();
    panel->RemoveChild(&title);
}

TEST_F(ModuleVisual, ALabelTakesItsCategorysColourOnlyWhileItsOwnIsStillWhite) {
    auto* plain = place(new CMyTextLabel("Level", {0, 0, 2, 2}, true), 5, 5);
    EXPECT_EQ(plain->TextColour(), kLabelColour);
    auto* chosen = new CMyTextLabel("Level", {0, 0, 2, 2}, true);
    chosen->SetTextColour(ui::rgb(1, 2, 3));
    place(chosen, 5, 40);
    EXPECT_EQ(chosen->TextColour(), ui::rgb(1, 2, 3));
    // An empty label measures one space.
    auto* empty = place(new CMyTextLabel("", {0, 0, 2, 2}, true), 5, 70);
    auto* space = place(new CMyTextLabel(" ", {0, 0, 2, 2}, true), 50, 70);
    EXPECT_EQ(empty->GetPreferredSize(), space->GetPreferredSize());
    // Clicks pass through labels.
    EXPECT_FALSE(plain->HitTest({1, 1}));
}

TEST_F(ModuleVisual, ALabelBothCentredAndRightAlignedIsCentred) {
    auto* both = new CMyTextLabel("ab", {0, 0, 2, 2}, false);
    both->SetCentred(true);
    both->SetRightAligned(true);
    panel->AdoptChild(both, true);
    both->Open();
    both->SetRect({10, 10, 90, 30});
    auto* centred = new CMyTextLabel("ab", {0, 0, 2, 2}, false);
    centred->SetCentred(true);
    panel->AdoptChild(centred, true);
    centred->Open();
    centred->SetRect({10, 40, 90, 60});
    display.idle();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(at(10 + x, 10 + y), at(10 + x, 40 + y)) << x << "," << y;
    // The text is in the middle: the left and right quarters hold only background.
    EXPECT_EQ(count_pixels({10, 10, 30, 30}, kLabelBackground), 400);
    EXPECT_EQ(count_pixels({70, 10, 90, 30}, kLabelBackground), 400);
}

}  // namespace
