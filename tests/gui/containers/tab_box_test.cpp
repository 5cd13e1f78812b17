// Tabbed boxes: one tab's controls shown at a time, switched by a click on the tab's text in the
// strip (only the shown tab's controls draw and take clicks), controls dragged wholly inside
// taken onto the shown tab, dragged out given back, and every control given back to the panel
// when the tab box is deleted.
#include "gui/containers/panel_fixture.h"
#include "gui/containers/tab_box_wnd.h"

namespace vl::test {
namespace {

constexpr ui::ColourRef kGreen = rgb(0, 200, 0);
constexpr ui::ColourRef kBlue = rgb(0, 0, 200);
constexpr ui::ColourRef kOrange = rgb(250, 150, 0);

class TabBox : public PanelFixture {
protected:
    // A tab box at (20, 20) with a green module on tab 0 and a blue one on tab 1, at places
    // relative to the box.
    void SetUp() override {
        PanelFixture::SetUp();
        a = add(std::make_unique<SquareModule>(ui::Rect{10, 30, 50, 70}, kGreen));
        b = add(std::make_unique<SquareModule>(ui::Rect{60, 30, 100, 70}, kBlue));
        auto box = std::make_unique<Shown<CTabBox>>();
        box->SetRect(128, DocRect{20, 20, 220, 170});
        tab = add(std::move(box));
        CTabBoxWnd::InstallTabTextMeasure();
        tab->UpdateTabs();
        tab->AddTaggedChild(a, 0);
        tab->AddTaggedChild(b, 1);
    }
    void TearDown() override {
        CTabBox::SetTextMeasure(nullptr);
        PanelFixture::TearDown();
    }
    // Tab i's span on the surface.
    ui::Rect tab_area(int i) {
        int left = 20;
        for (int k = 0; k < i; ++k)
            left += tab->Tabs()[size_t(k)].width_pixels;
        return {left, 20, left + tab->Tabs()[size_t(i)].width_pixels, 36};
    }
    CTabBoxWnd* box_visual() { return dynamic_cast<CTabBoxWnd*>(visual_of(tab)); }
    void click(int x, int y) {
        display.press(x, y, 0);
        display.release(x, y, 0);
        display.idle();
    }

    SquareModule* a = nullptr;
    SquareModule* b = nullptr;
    CTabBox* tab = nullptr;
};

TEST_F(TabBox, OnlyTheShownTabsControlsDrawAndAClickOnATabSwitches) {
    open_panel();
    save("tab_box_tab0.png");
    CTabBoxWnd* box = box_visual();
    ASSERT_NE(box, nullptr);
    // The box took over the panel's visuals of its controls.
    EXPECT_EQ(visual_of(a), nullptr);
    EXPECT_EQ(panel->Children()->size(), 1u);
    EXPECT_EQ(box->CurrentTab(), 0);
    EXPECT_EQ(at(35, 55), kGreen);
    EXPECT_EQ(at(85, 55), kDefaultBackground);
    // Tab texts: the shown one light grey, the other green.
    ASSERT_EQ(tab->Tabs().size(), 2u);
    EXPECT_TRUE(shows_near(tab_area(0), CTabBoxWnd::kShownTabColour, 16));
    EXPECT_FALSE(shows_near(tab_area(0), CTabBoxWnd::kOtherTabColour, 16));
    EXPECT_TRUE(shows_near(tab_area(1), CTabBoxWnd::kOtherTabColour, 16));
    EXPECT_FALSE(shows_near(tab_area(1), CTabBoxWnd::kShownTabColour, 16));

    click(tab_area(1).left + 5, 25);
    save("tab_box_tab1.png");
    EXPECT_EQ(box->CurrentTab(), 1);
    EXPECT_EQ(at(35, 55), kDefaultBackground);
    EXPECT_EQ(at(85, 55), kBlue);
    EXPECT_TRUE(shows_near(tab_area(1), CTabBoxWnd::kShownTabColour, 16));
    EXPECT_TRUE(shows_near(tab_area(0), CTabBoxWnd::kOtherTabColour, 16));

    // Only the shown tab's controls take clicks.
    EXPECT_EQ(panel->ChildAt({35, 55}), box);
    EXPECT_EQ(panel->ChildAt({85, 55})->DocumentObject(), b);
    click(35, 55);
    EXPECT_FALSE(a->IsSelected());
    click(85, 55);
    EXPECT_TRUE(b->IsSelected());
}

TEST_F(TabBox, TabSpansIncludeBothEndsAndClicksElsewhereAreOrdinaryInput) {
    open_panel();
    CTabBoxWnd* box = box_visual();
    const int w0 = tab->Tabs()[0].width_pixels;
    const int w1 = tab->Tabs()[1].width_pixels;
    EXPECT_EQ(box->TabAt(0), 0);
    EXPECT_EQ(box->TabAt(w0), 0);
    EXPECT_EQ(box->TabAt(w0 + 1), 1);
    EXPECT_EQ(box->TabAt(w0 + w1), 1);
    EXPECT_EQ(box->TabAt(w0 + w1 + 1), -1);
    // Right of the last tab, and below the strip: no switch.
    click(20 + w0 + w1 + 5, 25);
    EXPECT_EQ(box->CurrentTab(), 0);
    click(20 + 45, 20 + 20);
    EXPECT_EQ(box->CurrentTab(), 0);
    EXPECT_TRUE(tab->IsSelected());
}

TEST_F(TabBox, SelectingTheShownTabDoesNotRepaint) {
    open_panel();
    display.idle();
    box_visual()->SelectTab(0);
    EXPECT_FALSE(display.has_dirty_area());
    box_visual()->SelectTab(1);
    EXPECT_TRUE(display.has_dirty_area());
}

TEST_F(TabBox, TabWidthsAreTheTextInTheTabboxFontPlusSix) {
    ui::PixelSurface scratch(1, 1);
    ui::DeviceContext dc(scratch);
    dc.select_font(manager->FindSkin("default")->GetFont("tabbox"));
    EXPECT_EQ(tab->Tabs()[0].width_pixels, dc.text_extent("TAB1").width + 6);
}

TEST_F(TabBox, ADraggedControlJoinsTheShownTabOnlyWhenWhollyInside) {
    document.editable = true;
    SquareModule* c = add(std::make_unique<SquareModule>(ui::Rect{300, 200, 320, 220}, kOrange));
    SquareModule* d = add(std::make_unique<SquareModule>(ui::Rect{300, 250, 320, 270}, kOrange));
    open_panel();
    // Partly inside (its right part beyond the box's right edge at 220): stays on the panel.
    display.press(305, 255, 0);
    display.move(305 - 95, 255 - 150, 0);
    display.release(305 - 95, 255 - 150, 0);
    EXPECT_NE(visual_of(d), nullptr);
    EXPECT_EQ(tab->FindTaggedChild(d), nullptr);
    // Wholly inside: on tab 0, at its place in the box's coordinates.
    display.press(305, 205, 0);
    display.move(305 - 150, 205 - 100, 0);
    display.release(305 - 150, 205 - 100, 0);
    display.idle();
    save("tab_box_dropped.png");
    EXPECT_EQ(visual_of(c), nullptr);
    ASSERT_NE(tab->FindTaggedChild(c), nullptr);
    EXPECT_EQ(tab->FindTaggedChild(c)->tab, 0);
    EXPECT_EQ(c->GetRect(128), (DocRect{130, 80, 150, 100}));
    EXPECT_EQ(at(155, 105), kOrange);
    // It goes with its tab.
    box_visual()->SelectTab(1);
    display.idle();
    EXPECT_EQ(at(155, 105), kDefaultBackground);
}

TEST_F(TabBox, AControlDraggedOutOfTheBoxReturnsToThePanel) {
    document.editable = true;
    open_panel();
    display.press(35, 55, 0);
    display.move(35 + 250, 55 + 150, 0);
    display.release(35 + 250, 55 + 150, 0);
    display.idle();
    EXPECT_EQ(tab->FindTaggedChild(a), nullptr);
    CVisualOb* moved = visual_of(a);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetRect(), (ui::Rect{280, 200, 320, 240}));
    EXPECT_EQ(at(285, 205), kGreen);
}

TEST_F(TabBox, DeletingTheTabBoxGivesEveryControlBackAtItsPanelPlace) {
    open_panel();
    tab->DeleteObject();
    display.idle();
    save("tab_box_deleted.png");
    ASSERT_NE(visual_of(a), nullptr);
    ASSERT_NE(visual_of(b), nullptr);
    EXPECT_EQ(visual_of(a)->GetRect(), (ui::Rect{30, 50, 70, 90}));
    EXPECT_EQ(visual_of(b)->GetRect(), (ui::Rect{80, 50, 120, 90}));
    EXPECT_EQ(at(35, 55), kGreen);
    EXPECT_EQ(at(85, 55), kBlue);
    EXPECT_FALSE(shows_near({20, 20, 120, 36}, CTabBoxWnd::kOtherTabColour, 16));
}

TEST_F(TabBox, AControlRemovedFromTheContainerTakesItsVisualFromAnyTab) {
    open_panel();
    CTabBoxWnd* box = box_visual();
    ASSERT_EQ(box->Tagged().Entries().size(), 2u);
    top.RemoveChild(b);
    std::unique_ptr<CDocOb> removed(b);
    ASSERT_EQ(box->Tagged().Entries().size(), 1u);
    EXPECT_EQ(box->Tagged().Entries()[0].visual->DocumentObject(), a);
    removed.reset();
    box->SelectTab(1);
    display.idle();
    EXPECT_EQ(at(85, 55), kDefaultBackground);
}

TEST_F(TabBox, ARebuiltTabBoxShowsTheTabItShowedBefore) {
    open_panel();
    CTabBoxWnd* box = box_visual();
    box->SelectTab(1);
    top.Notify(NC_STRUCTURE_CHANGED, reinterpret_cast<intptr_t>(static_cast<CDocOb*>(tab)));
    display.idle();
    EXPECT_EQ(box->CurrentTab(), 1);
    EXPECT_EQ(at(85, 55), kBlue);
    EXPECT_EQ(at(35, 55), kDefaultBackground);
}

}  // namespace
}  // namespace vl::test
