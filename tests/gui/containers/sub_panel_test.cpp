// Sub-panels and their scroll decorator: another module's panel shown in its own skin, the
// scroll ranges by mode (the extent of the content while locked and not scrolled), the bars
// drawn beside the content, scrolling by bar, by wheel and automatically while dragging near an
// edge, the hatched empty sub-panel while editing, and the content dropped with its module.
#include "document/notification_codes.h"
#include "gui/containers/panel_fixture.h"
#include "gui/containers/portal_wnd.h"
#include "gui/containers/scroll_decorator.h"
#include "platform/ui/system_colours.h"

namespace vl::test {
namespace {

constexpr ui::ColourRef kOrange = rgb(250, 150, 0);
constexpr ui::ColourRef kBlue = rgb(0, 0, 200);

class SubPanel : public PanelFixture {
protected:
    // An inner container "Inner" with two modules, and a sub-panel at `rect` showing it.
    void build(ui::Rect rect, std::vector<ui::Rect> modules) {
        auto inner_owned = std::make_unique<InnerContainer>("Inner");
        inner = inner_owned.get();
        for (const ui::Rect& r : modules)
            inner->AddChild(std::make_unique<SquareModule>(
                r, modules.size() > 1 && &r == &modules[1] ? kBlue : kOrange));
        add(std::move(inner_owned));
        auto portal_owned = std::make_unique<Shown<CPortal>>();
        portal_owned->SetRect(128, DocRect{rect.left, rect.top, rect.right, rect.bottom});
        portal = add(std::move(portal_owned));
        portal->ComputeSubPanelChoices();
        portal->SetSubPanelValue(1);
        ASSERT_EQ(portal->ShownModule(), "Inner");
    }
    CPortalWnd* portal_visual() { return dynamic_cast<CPortalWnd*>(visual_of(portal)); }
    ScrollDecorator* decorator() {
        CPortalWnd* visual = portal_visual();
        return visual != nullptr ? dynamic_cast<ScrollDecorator*>(visual->ChildView()) : nullptr;
    }
    void tick() {
        now_ms += ScrollDecorator::kAutoScrollPeriodMs;
        display.idle();
    }

    InnerContainer* inner = nullptr;
    CPortal* portal = nullptr;
};

TEST_F(SubPanel, ALockedUnscrolledDecoratorScrollsOverItsContentsExtent) {
    // The decorator is 250 x 250 inside the sub-panel's 4-pixel margin; the content reaches
    // 300 x 200.
    build({10, 10, 268, 268}, {{20, 20, 60, 60}, {260, 160, 300, 200}});
    open_panel();
    ScrollDecorator* d = decorator();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetRect(), (ui::Rect{4, 4, 254, 254}));
    EXPECT_EQ(d->ClientRect(), (ui::Rect{0, 0, 250, 233}));
    const gui::ScrollBarState& h = d->ScrollBar(ScrollDecorator::kHorizontal);
    EXPECT_EQ(h.minimum, 0);
    EXPECT_EQ(h.maximum, 62);
    EXPECT_EQ(h.page, 12);
    EXPECT_FALSE(d->ScrollBar(ScrollDecorator::kVertical).scrolls());
    // Once scrolled, the content is the panel root's preferred size.
    d->SetScrollPosition(5, 0);
    d->UpdateScrollBars();
    EXPECT_EQ(d->ScrollBar(ScrollDecorator::kHorizontal).maximum, (3000 - 233) * 5 / 4);
    EXPECT_TRUE(d->ScrollBar(ScrollDecorator::kVertical).scrolls());
}

TEST_F(SubPanel, TheSubPanelsScrollBarModeDecidesTheBarsAndThePreferredSize) {
    build({50, 40, 250, 190}, {{20, 200, 60, 240}, {350, 20, 390, 60}});
    portal->SetScrollBarsMode(ScrollDecorator::kModeLimited);
    open_panel();
    // The panel root asks 3000 x 3000: both sides cut to 1000, both bars added.
    EXPECT_EQ(decorator()->GetPreferredSize(), (ui::Size{1017, 1017}));
    EXPECT_EQ(decorator()->ScrollMode(), ScrollDecorator::kModeLimited);
    root.Close();
    // "None": no bars while not scrolled, whatever the content.
    portal->SetScrollBarsMode(ScrollDecorator::kModeNone);
    open_panel();
    EXPECT_EQ(decorator()->GetPreferredSize(), (ui::Size{17, 17}));
    EXPECT_EQ(decorator()->ClientRect(), (ui::Rect{0, 0, 192, 142}));
    EXPECT_FALSE(decorator()->ScrollBar(ScrollDecorator::kHorizontal).scrolls());
    EXPECT_FALSE(decorator()->ScrollBar(ScrollDecorator::kVertical).scrolls());
}

TEST_F(SubPanel, BarsWheelAndLinesScrollTheContent) {
    build({50, 40, 250, 190}, {{20, 200, 60, 240}, {350, 20, 390, 60}});
    open_panel();
    save("sub_panel_unscrolled.png");
    ScrollDecorator* d = decorator();
    ASSERT_NE(d, nullptr);
    // 192 x 142 showing 390 x 240: both bars, the content in 175 x 125.
    EXPECT_EQ(d->ClientRect(), (ui::Rect{0, 0, 175, 125}));
    const gui::ScrollBarState& v = d->ScrollBar(ScrollDecorator::kVertical);
    EXPECT_EQ(v.maximum, 143);
    EXPECT_EQ(v.page, 28);
    EXPECT_EQ(v.limit(), 116);
    // The bars beside the content: raised arrow buttons, a face-coloured corner.
    const ui::ColourRef face = ui::system_colour(ui::SystemColour::button_face);
    const ui::ColourRef white = ui::system_colour(ui::SystemColour::button_highlight);
    EXPECT_EQ(at(54 + 175, 44), white);         // the up arrow's highlight
    EXPECT_EQ(at(54 + 175 + 8, 44 + 4), face);  // inside the up arrow
    EXPECT_EQ(at(54, 44 + 125), white);         // the left arrow's highlight
    EXPECT_EQ(at(54 + 180, 44 + 130), face);    // the corner
    EXPECT_EQ(at(54 + 100, 44 + 60), kDefaultBackground);
    EXPECT_NE(at(80, 250), kOrange);

    // One notch down scrolls 120 pixels, the next stops one short of the bar's limit.
    display.wheel(100, 100, -120, 0);
    EXPECT_EQ(d->ScrollOffset(), (ui::Point{0, 115}));
    display.idle();
    save("sub_panel_wheel.png");
    // The module at y 200 shows 115 pixels higher, cut at the bottom of the content.
    EXPECT_EQ(at(54 + 20, 44 + 85), kOrange);
    EXPECT_EQ(at(54 + 59, 44 + 124), kOrange);
    EXPECT_NE(at(54 + 30, 44 + 126), kOrange);
    display.wheel(100, 100, -120, 0);
    EXPECT_EQ(d->ScrollOffset(), (ui::Point{0, 115}));
    display.wheel(100, 100, 240, 0);
    EXPECT_EQ(d->ScrollOffset(), (ui::Point{0, 0}));

    // The right arrow scrolls a line, the trough beyond the thumb a page.
    display.press(54 + 175 - 3, 44 + 130, 0);
    display.release(54 + 175 - 3, 44 + 130, 0);
    EXPECT_EQ(d->ScrollOffset().x, 10);
    const int page = d->ScrollBar(ScrollDecorator::kHorizontal).maximum -
                     d->ScrollBar(ScrollDecorator::kHorizontal).limit();
    display.press(54 + 150, 44 + 130, 0);
    EXPECT_EQ(d->ScrollOffset().x, 10 + page);
    d->Scroll(ScrollDecorator::kHorizontal, ScrollDecorator::SB_THUMBTRACK, 100000);
    EXPECT_EQ(d->ScrollOffset().x, d->ScrollBar(ScrollDecorator::kHorizontal).limit());
    d->Scroll(ScrollDecorator::kHorizontal, ScrollDecorator::SB_THUMBPOSITION, 0);
    EXPECT_EQ(d->ScrollOffset().x, d->ScrollBar(ScrollDecorator::kHorizontal).limit());
    display.idle();
    // Scrolled right to the end: the blue module at x 350 shows.
    EXPECT_TRUE(shows({54, 44, 54 + 175, 44 + 125}, kBlue));
}

TEST_F(SubPanel, TheContentOpensWhereItsContainerWasLastScrolled) {
    build({50, 40, 250, 190}, {{20, 200, 60, 240}, {350, 20, 390, 60}});
    inner->SetScroll(128, 0, 100);
    open_panel();
    EXPECT_EQ(decorator()->ScrollOffset(), (ui::Point{0, 100}));
    EXPECT_EQ(at(54 + 20, 44 + 100), kOrange);
    // Scrolling keeps the new position in the container for the next opening.
    display.wheel(100, 100, 120, 0);
    EXPECT_EQ(inner->GetScroll(128), (DocPoint{0, 0}));
    display.wheel(100, 100, -40, 0);
    EXPECT_EQ(inner->GetScroll(128), (DocPoint{0, 40}));
}

TEST_F(SubPanel, DraggingNearAnEdgeScrollsTenPixelsATickUnlessTheControlSaysNot) {
    document.editable = true;
    build({50, 40, 250, 190}, {{20, 20, 60, 60}, {350, 20, 390, 60}});
    open_panel();
    ScrollDecorator* d = decorator();
    display.press(54 + 30, 44 + 30, 0);
    display.move(54 + 170, 44 + 30, 0);
    EXPECT_EQ(d->ScrollOffset(), (ui::Point{0, 0}));
    tick();
    EXPECT_EQ(d->ScrollOffset(), (ui::Point{10, 0}));
    tick();
    EXPECT_EQ(d->ScrollOffset(), (ui::Point{20, 0}));
    display.release(54 + 170, 44 + 30, 0);
    tick();
    EXPECT_EQ(d->ScrollOffset(), (ui::Point{20, 0}));
    // The dragged module kept under the resting mouse: it moved with the view.
    CMyView* inner_panel = dynamic_cast<CMyView*>(d->Child());
    ASSERT_NE(inner_panel, nullptr);
    const ui::Rect moved = inner_panel->Children()->front()->GetRect();
    EXPECT_EQ(moved.left, 20 + 140 + 20);
}

TEST_F(SubPanel, APressOnAControlWithoutAutoScrollStartsNoTimer) {
    document.editable = true;
    auto inner_owned = std::make_unique<InnerContainer>("Inner");
    inner_owned->AddChild(
        std::make_unique<SquareModule>(ui::Rect{20, 20, 60, 60}, kOrange, VF_NO_AUTOSCROLL));
    inner_owned->AddChild(std::make_unique<SquareModule>(ui::Rect{350, 20, 390, 60}, kBlue));
    add(std::move(inner_owned));
    auto portal_owned = std::make_unique<Shown<CPortal>>();
    portal_owned->SetRect(128, DocRect{50, 40, 250, 190});
    portal = add(std::move(portal_owned));
    portal->ComputeSubPanelChoices();
    portal->SetSubPanelValue(1);
    open_panel();
    display.press(54 + 30, 44 + 30, 0);
    display.move(54 + 170, 44 + 30, 0);
    tick();
    tick();
    EXPECT_EQ(decorator()->ScrollOffset(), (ui::Point{0, 0}));
    display.release(54 + 170, 44 + 30, 0);
}

TEST_F(SubPanel, SpaceInTheDecoratorGoesToTheEngineToggleNotTheFocusedObject) {
    int toggles = 0;
    ScrollDecorator::SetEngineToggle([&toggles] { ++toggles; });
    build({50, 40, 250, 190}, {{20, 20, 60, 60}});
    open_panel();
    display.press(54 + 30, 44 + 30, 0);
    display.release(54 + 30, 44 + 30, 0);
    ASSERT_EQ(display.focus(), decorator()->window());
    display.character(32, 0);
    EXPECT_EQ(toggles, 1);
    ScrollDecorator::SetEngineToggle(nullptr);
    display.character(32, 0);
    EXPECT_EQ(toggles, 1);
}

TEST_F(SubPanel, AContainerIsShownInItsOwnSkin) {
    build({50, 40, 250, 190}, {{20, 20, 60, 60}});
    inner->SetSkin("metal");
    open_panel();
    save("sub_panel_own_skin.png");
    EXPECT_EQ(at(54 + 100, 44 + 100), kMetalBackground);
    EXPECT_EQ(at(20, 20), kDefaultBackground);
    EXPECT_EQ(at(54 + 30, 44 + 30), kOrange);
    EXPECT_EQ(portal_visual()->GetSkin(), manager->FindSkin("metal"));
}

TEST_F(SubPanel, AnEmptySubPanelIsHatchedOnlyWhileEditing) {
    auto portal_owned = std::make_unique<Shown<CPortal>>();
    portal_owned->SetRect(128, DocRect{50, 40, 150, 140});
    portal = add(std::move(portal_owned));
    open_panel();
    EXPECT_FALSE(shows({53, 43, 147, 137}, CPortalWnd::kEmptyHatchColour));
    root.Close();
    document.editable = true;
    open_panel();
    save("sub_panel_empty_editing.png");
    EXPECT_TRUE(shows({53, 43, 147, 137}, CPortalWnd::kEmptyHatchColour));
    EXPECT_FALSE(shows({50, 40, 53, 140}, CPortalWnd::kEmptyHatchColour));
}

TEST_F(SubPanel, RemovingTheShownModuleDropsTheContent) {
    build({50, 40, 250, 190}, {{20, 20, 60, 60}});
    open_panel();
    ASSERT_NE(decorator(), nullptr);
    ASSERT_EQ(display.top_windows().front()->children().size(), 1u);
    top.RemoveChild(inner);
    std::unique_ptr<CDocOb> removed(inner);
    EXPECT_EQ(portal_visual()->ChildView(), nullptr);
    EXPECT_EQ(portal_visual()->ShownModule(), nullptr);
    EXPECT_TRUE(display.top_windows().front()->children().empty());
    display.idle();
    EXPECT_NE(at(54 + 30, 44 + 30), kOrange);
}

}  // namespace
}  // namespace vl::test
