// Panel groups: the frame laid from the "lines" picture (corners, end pieces, bodies in pieces),
// the title set into the top line, clicks that reach the controls in a locked panel and only the
// frame band while editing, and a group whose skin has no usable "lines" picture.
#include "gui/containers/panel_box_wnd.h"
#include "gui/containers/panel_fixture.h"
#include "gui/skin_font_info.h"

namespace vl::test {
namespace {

class PanelGroup : public PanelFixture {
protected:
    CPanelBox2* add_group(std::string title, ui::Rect rect) {
        auto group = std::make_unique<Shown<CPanelBox2>>();
        group->SetTitle(title);
        group->SetRect(128, DocRect{rect.left, rect.top, rect.right, rect.bottom});
        return add(std::move(group));
    }
    // f/4 twice: the frame's top lies below the title's half height.
    int title_drop() {
        const int f = manager->FindSkin("default")
                          ->FindFontCategory("panel_group")
                          .AverageCharSize(manager->fonts())
                          .height;
        return 2 * (f / 4);
    }
};

TEST_F(PanelGroup, AnUntitledGroupDrawsFourCornersAndUnbrokenLines) {
    add_group("", {10, 10, 150, 100});
    open_panel();
    save("panel_group_untitled.png");
    const int L = 10 + 1, T = 10 + 1 + title_drop(), R = 10 + 140 - 1, B = 10 + 90 - 1;
    const int D = R - 10;
    // Corners: the top-left one from the picture's top-left quarter, the others from theirs.
    EXPECT_EQ(at(L, T), kCornerTopLeft);
    EXPECT_EQ(at(L + 9, T + 9), kCornerTopLeft);
    EXPECT_EQ(at(D, T), kCornerOther);
    EXPECT_EQ(at(L, B - 10), kCornerOther);
    EXPECT_EQ(at(D + 9, B - 1), kCornerOther);
    // The top and bottom lines: body pieces only, 3 pixels high, from the corner to the corner.
    for (int x = L + 10; x < D; x += 7) {
        EXPECT_EQ(at(x, T), kBody) << x;
        EXPECT_EQ(at(x, T + 2), kBody) << x;
        EXPECT_EQ(at(x, B - 3), kBody) << x;
    }
    EXPECT_EQ(at(L + 40, T + 3), kDefaultBackground);
    // The sides, 3 pixels wide at the left and the right edge.
    for (int y = T + 10; y < B - 10; y += 5) {
        EXPECT_EQ(at(L, y), kSide) << y;
        EXPECT_EQ(at(L + 2, y), kSide) << y;
        EXPECT_EQ(at(R - 3, y), kSide) << y;
        EXPECT_EQ(at(R - 1, y), kSide) << y;
    }
    EXPECT_EQ(at(L + 3, (T + B) / 2), kDefaultBackground);
    EXPECT_EQ(at(R, (T + B) / 2), kDefaultBackground);
}

TEST_F(PanelGroup, ATitleBreaksTheTopLineBetweenTwoEndPieces) {
    add_group("Filter", {10, 10, 190, 100});
    open_panel();
    save("panel_group_titled.png");
    const int L = 11, T = 11 + title_drop();
    const int start = L + 10;
    // The right end piece, then the gap with the title.
    EXPECT_EQ(at(start, T), kRightEnd);
    EXPECT_EQ(at(start + 4, T), kRightEnd);
    EXPECT_EQ(at(start + 5, T), kDefaultBackground);
    EXPECT_TRUE(shows({start + 10, 10, start + 60, 10 + 14}, kGroupTitleColour));
    // After the title: the left end piece, then body to the corner.
    int left_end = -1;
    for (int x = start + 5; x < 200 && left_end < 0; ++x)
        if (at(x, T) == kLeftEnd)
            left_end = x;
    ASSERT_GT(left_end, start + 10);
    EXPECT_EQ(at(left_end + 4, T), kLeftEnd);
    EXPECT_EQ(at(left_end + 5, T), kBody);
    EXPECT_EQ(at(170, T), kBody);
    // The text lies between the two ends.
    EXPECT_FALSE(shows({left_end, 10, left_end + 60, 10 + 14}, kGroupTitleColour));
}

TEST_F(PanelGroup, ATitleTooLongForTheFrameStopsOneEndPieceBeforeTheCorner) {
    add_group("A much too long title", {10, 10, 80, 60});
    open_panel();
    save("panel_group_long_title.png");
    const int R = 10 + 70 - 1;
    const int D = R - 10;
    const int T = 11 + title_drop();
    EXPECT_EQ(at(D - 5, T), kLeftEnd);
    EXPECT_EQ(at(D - 1, T), kLeftEnd);
    // The text is not cut: it runs over the corner, below which the corner shows.
    EXPECT_EQ(at(D + 9, T + 9), kCornerOther);
}

TEST_F(PanelGroup, LockedClicksReachTheControlsEditingOnlyTheBandSelects) {
    add(std::make_unique<SquareModule>(ui::Rect{40, 40, 60, 60}, rgb(0, 200, 0)));
    CPanelBox2* group = add_group("", {10, 10, 150, 100});
    open_panel();
    CVisualOb* box = visual_of(group);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->HasFlags(VF_OPEN));
    // The group lies in front of the module in the child list but takes no click while locked.
    EXPECT_NE(panel->ChildAt({50, 50}), box);
    EXPECT_EQ(panel->ChildAt({11, 50}), panel);
    document.editable = true;
    EXPECT_EQ(panel->ChildAt({12, 50}), box);
    EXPECT_NE(panel->ChildAt({50, 50}), box);
    // A click on the band selects the group.
    display.press(12, 50, 0);
    display.release(12, 50, 0);
    EXPECT_TRUE(group->IsSelected());
}

TEST_F(PanelGroup, ARetitledGroupRepaintsItsTitle) {
    CPanelBox2* group = add_group("", {10, 10, 190, 100});
    open_panel();
    EXPECT_FALSE(shows({30, 10, 100, 24}, kGroupTitleColour));
    group->SetTitle("Amp");
    display.idle();
    EXPECT_TRUE(shows({30, 10, 100, 24}, kGroupTitleColour));
}

TEST_F(PanelGroup, WithoutALinesPictureOrWithOneTooSmallTheGroupShowsNoFrame) {
    CPanelBox2* group = add_group("", {10, 10, 150, 100});
    manager->AddSkin(std::make_unique<gui::SkinInfo>(*manager, "plain", 2));
    // A "lines" picture of 10 x 10 frames and end length 5 would never advance its pieces.
    gui::AnimGeometry tiny;
    tiny.frame_width = 10;
    tiny.frame_height = 10;
    tiny.segment_count = 5;
    ui::PixelSurface s(13, 13);
    manager->FindSkin("plain")->AdoptArchived(
        "plain", {gui::CAnimBitmap::Archived("lines", gui::SkinPicture::opaque(s), tiny)}, {});
    top.SetSkin("plain");
    open_panel();
    CVisualOb* box = visual_of(group);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->HasFlags(VF_OPEN));
    EXPECT_EQ(at(11, 60), at(100, 60));
    // A skin with no picture of that name keeps the group closed.
    root.Close();
    top.SetSkin("metal");
    open_panel();
    EXPECT_FALSE(visual_of(group)->HasFlags(VF_OPEN));
    document.editable = true;
    EXPECT_EQ(panel->ChildAt({12, 50}), panel);
}

}  // namespace
}  // namespace vl::test
