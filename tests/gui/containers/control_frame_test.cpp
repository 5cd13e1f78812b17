// Free-control frames: the frame grows around a selected control while the widget stays, draws
// the selection band and handles, moves the selection when its band is dragged, resizes by its
// handles (never below the widget's preferred size), nudges by one pixel with the arrow keys,
// and on a locked panel does none of it. A control group's frame is as large as its members.
#include "gui/containers/control_frame.h"

#include "gui/containers/control_group.h"
#include "gui/containers/panel_fixture.h"

namespace vl::test {
namespace {

constexpr ui::ColourRef kWidgetColour = rgb(0, 160, 220);
constexpr int VK_RIGHT = 39;

// A widget 40 x 30 at its smallest, drawn as a solid rectangle; resizable when it has a grip.
class FakeWidget : public CPaintObject {
public:
    explicit FakeWidget(bool resizable) {
        SetFlags(VF_OWNED, true);
        if (resizable)
            SetFlags(VF_SIZE_GRIP, true);
    }
    ~FakeWidget() override { Close(); }
    Size GetPreferredSize() override { return {40, 30}; }
    void Paint(DC& dc) override { dc.fill_solid_rect(GetBounds(), kWidgetColour); }
    void HandleLButtonDown(int, int, int) override { ++presses; }
    static inline int presses = 0;
};

class ControlFrame : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        FakeWidget::presses = 0;
        control_frame::SetWidgetFactory([this](control_ob& control) -> CVisualOb* {
            if (control.object_type() > control_ob::kTintedBitmap)
                return nullptr;
            return new FakeWidget(resizable);
        });
    }
    void TearDown() override {
        PanelFixture::TearDown();
        control_frame::SetWidgetFactory(nullptr);
    }
    control_ob* add_control(ui::Rect rect) {
        auto control = std::make_unique<Shown<control_ob>>();
        control->SetRect(128, DocRect{rect.left, rect.top, rect.right, rect.bottom});
        return add(std::move(control));
    }
    control_frame* frame_of(CDocOb* object) {
        return dynamic_cast<control_frame*>(visual_of(object));
    }
    // The control's own rectangle, without the selection margin.
    ui::Rect stored(control_ob* control) {
        const bool selected = control->IsSelected();
        const DocRect r = control->GetRect(128);
        const int m = selected ? control_frame::kMarginPixels : 0;
        return {r.left + m, r.top + m, r.right - m, r.bottom - m};
    }
    void drag(ui::Point from, ui::Point to) {
        display.press(from.x, from.y, 0);
        display.move(to.x, to.y, 0);
        display.release(to.x, to.y, 0);
        display.idle();
    }

    bool resizable = true;
};

TEST_F(ControlFrame, SelectingGrowsTheFrameAroundAWidgetThatStaysAndDrawsBandAndHandles) {
    document.editable = true;
    control_ob* control = add_control({50, 50, 200, 200});
    open_panel();
    control_frame* frame = frame_of(control);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->Child(), nullptr);
    // Opened at the widget's preferred size.
    EXPECT_EQ(frame->GetRect(), (ui::Rect{50, 50, 90, 80}));
    EXPECT_EQ(at(49, 49), kDefaultBackground);
    EXPECT_EQ(at(50, 50), kWidgetColour);

    control->SetSelected(true, false);
    display.idle();
    save("control_frame_selected.png");
    EXPECT_EQ(frame->GetRect(), (ui::Rect{42, 42, 98, 88}));
    EXPECT_EQ(frame->Child()->GetRect(), (ui::Rect{8, 8, 48, 38}));
    EXPECT_EQ(at(50, 50), kWidgetColour);
    EXPECT_EQ(at(89, 79), kWidgetColour);
    // The band: every fourth pixel inverted (the pattern's rows 0x11, 0x44 from the corner).
    const ui::ColourRef inverted = rgb(255 - 30, 255 - 30, 255 - 30);
    EXPECT_EQ(at(42 + 20, 42 + 0), kDefaultBackground);
    EXPECT_EQ(at(42 + 19, 42 + 0), inverted);
    EXPECT_EQ(at(42 + 17, 42 + 1), inverted);
    EXPECT_EQ(at(42 + 18, 42 + 1), kDefaultBackground);
    EXPECT_EQ(at(42 + 1, 42 + 13), inverted);
    // Handles: white squares outlined in black at the corners and edge middles.
    EXPECT_EQ(at(42, 42), rgb(0, 0, 0));
    EXPECT_EQ(at(43, 43), rgb(255, 255, 255));
    EXPECT_EQ(at(42 + 24 + 3, 42 + 3), rgb(255, 255, 255));
    EXPECT_EQ(at(98 - 4, 88 - 4), rgb(255, 255, 255));

    control->SetSelected(false, false);
    display.idle();
    EXPECT_EQ(frame->GetRect(), (ui::Rect{50, 50, 90, 80}));
    EXPECT_EQ(at(43, 43), kDefaultBackground);
    EXPECT_EQ(at(42 + 19, 42), kDefaultBackground);
}

TEST_F(ControlFrame, AWidgetThatCannotBeResizedShowsTheBandButNoHandles) {
    resizable = false;
    document.editable = true;
    control_ob* control = add_control({50, 50, 90, 80});
    open_panel();
    control->SetSelected(true, false);
    display.idle();
    EXPECT_EQ(at(44, 44), kDefaultBackground);
    EXPECT_EQ(at(42 + 19, 42), rgb(225, 225, 225));
    // A press on a corner starts a move, not a resize.
    drag({43, 43}, {63, 53});
    EXPECT_EQ(stored(control), (ui::Rect{70, 60, 110, 90}));
}

TEST_F(ControlFrame, DraggingTheBandMovesTheControl) {
    document.editable = true;
    control_ob* control = add_control({50, 50, 90, 80});
    open_panel();
    control->SetSelected(true, false);
    drag({44, 60}, {64, 70});
    save("control_frame_moved.png");
    EXPECT_EQ(stored(control), (ui::Rect{70, 60, 110, 90}));
    EXPECT_EQ(at(70, 60), kWidgetColour);
    EXPECT_EQ(at(69, 60) == kWidgetColour, false);
    EXPECT_GT(document.modified, 0);
}

TEST_F(ControlFrame, AnEarlierGripResizeDoesNotKeepAFrameFromDroppingIntoATabbedBox) {
    document.editable = true;
    auto box = std::make_unique<Shown<CTabBox>>();
    box->SetRect(128, DocRect{150, 20, 350, 200});
    CTabBox* tab = add(std::move(box));
    tab->UpdateTabs();
    control_ob* control = add_control({50, 50, 90, 80});
    open_panel();
    CVisualOb::resizing = true;
    control->SetSelected(true, false);
    drag({44, 60}, {44 + 150, 60 + 50});
    EXPECT_NE(tab->FindTaggedChild(control), nullptr);
}

TEST_F(ControlFrame, HandlesResizeAndStopAtThePreferredSize) {
    document.editable = true;
    control_ob* control = add_control({50, 50, 90, 80});
    open_panel();
    control->SetSelected(true, false);
    control_frame* frame = frame_of(control);
    // The bottom-right handle: both edges follow the mouse.
    EXPECT_EQ(frame->HandleRect(2, 2), (ui::Rect{48, 38, 56, 46}));
    drag({42 + 50, 42 + 40}, {42 + 50 + 60, 42 + 40 + 20});
    EXPECT_EQ(stored(control), (ui::Rect{50, 50, 150, 100}));
    EXPECT_EQ(frame->Child()->GetRect(), (ui::Rect{8, 8, 108, 58}));
    display.idle();
    save("control_frame_resized.png");
    EXPECT_EQ(at(149, 99), kWidgetColour);
    // The left middle handle dragged far right: the left edge stops at the preferred width
    // (plus the margins) from the right edge, which does not move.
    const ui::Rect handle = frame->HandleRect(0, 1);
    drag({42 + handle.left + 2, 42 + handle.top + 2},
         {42 + handle.left + 300, 42 + handle.top + 2});
    EXPECT_EQ(stored(control), (ui::Rect{150 - 40, 50, 150, 100}));
    EXPECT_EQ(frame->ActiveHandle(), control_frame::kNoHandle);
}

TEST_F(ControlFrame, TheArrowKeysNudgeBySinglePixels) {
    document.editable = true;
    control_ob* control = add_control({50, 50, 90, 80});
    open_panel();
    control->SetSelected(true, false);
    display.press(44, 60, 0);
    display.release(44, 60, 0);
    display.key_down(VK_RIGHT, 0);
    display.key_down(VK_RIGHT, 0);
    EXPECT_EQ(stored(control), (ui::Rect{52, 50, 92, 80}));
}

TEST_F(ControlFrame, ALockedPanelKeepsItsLayout) {
    control_ob* control = add_control({50, 50, 90, 80});
    open_panel();
    control->SetSelected(true, false);
    display.idle();
    control_frame* frame = frame_of(control);
    // Nothing of the frame is drawn; only the widget takes clicks.
    EXPECT_EQ(at(43, 43), kDefaultBackground);
    EXPECT_EQ(at(42 + 19, 42), kDefaultBackground);
    EXPECT_EQ(panel->ChildAt({44, 60}), panel);
    EXPECT_EQ(panel->ChildAt({60, 60}), frame->Child());
    drag({60, 60}, {90, 90});
    EXPECT_EQ(FakeWidget::presses, 1);
    EXPECT_EQ(stored(control), (ui::Rect{50, 50, 90, 80}));
    // A press that reaches the frame itself moves nothing either.
    frame->HandleLButtonDown(0, 2, 10);
    frame->HandleMouseMove(0, 30, 30);
    frame->HandleLButtonUp(0, 30, 30);
    EXPECT_EQ(stored(control), (ui::Rect{50, 50, 90, 80}));
}

TEST_F(ControlFrame, AFrameWithoutAWidgetIsEmptyAndNeverHit) {
    document.editable = true;
    control_ob* control = add_control({50, 50, 90, 80});
    control->set_object_type(7);
    open_panel();
    control_frame* frame = frame_of(control);
    EXPECT_EQ(frame->Child(), nullptr);
    EXPECT_EQ(frame->GetRect(), (ui::Rect{50, 50, 50, 50}));
    EXPECT_EQ(panel->ChildAt({50, 50}), panel);
}

TEST_F(ControlFrame, AGroupsFrameIsAsLargeAsItsMembersExtent) {
    auto group = std::make_unique<Shown<control_group_ob>>();
    group->SetRect(128, DocRect{100, 100, 101, 101});
    auto first = std::make_unique<Shown<control_ob>>();
    first->SetRect(128, DocRect{0, 0, 40, 30});
    auto second = std::make_unique<Shown<control_ob>>();
    second->SetRect(128, DocRect{50, 20, 90, 50});
    group->add_member(std::move(first));
    group->add_member(std::move(second));
    control_group_ob* members = add(std::move(group));
    open_panel();
    save("control_group.png");
    control_frame* frame = frame_of(members);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetRect(), (ui::Rect{100, 100, 190, 150}));
    auto* inner = dynamic_cast<control_group*>(frame->Child());
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->Children()->size(), 2u);
    EXPECT_EQ(at(100, 100), kWidgetColour);
    EXPECT_EQ(at(189, 149), kWidgetColour);
    EXPECT_EQ(at(145, 110), kDefaultBackground);
    // Clicks between the members reach nothing of the group.
    EXPECT_EQ(panel->ChildAt({145, 110}), panel);
}

}  // namespace
}  // namespace vl::test
