// The layout objects' arithmetic: a grid group's preferred size with the gaps after every row
// and column, items centred in their rows, stretched into spare room or centred in their columns,
// a removed item's cell given up, separator lines; a border's margin; a loose group's origin.
#include <gtest/gtest.h>

#include <vector>

#include "gui/panel/border.h"
#include "gui/panel/group.h"
#include "gui/panel/group_loose.h"
#include "platform/ui/pixel_surface.h"
#include "platform/ui/system_colours.h"

namespace {

namespace ui = vl::ui;

// An item that prefers a fixed size.
class Box : public CPaintObject {
public:
    // The flags go in through SetFlags, which switches on the given bits; the default of 0
    // switches on none.
    Box(int w, int h, uint32_t flags = 0) : size_{w, h} { SetFlags(flags, true); }
    Size GetPreferredSize() override { return size_; }

private:
    Size size_;
};

struct Fixture {
    CGroup group;
    std::vector<Box*> boxes;
    // Every box gets VF_OWNED on top of the flags asked for, and the tests leave a box in the
    // group to it. The returned pointer is for inspection and becomes stale once the box is
    // deleted.
    Box* add(int w, int h, int row, int column, uint32_t flags = 0) {
        auto* box = new Box(w, h, flags | VF_OWNED);
        group.AddItem(box, row, column);
        boxes.push_back(box);
        return box;
    }
};

TEST(Group, ItPrefersItsColumnsAndRowsWithAGapAfterEachAndCentresItemsInTheirRows) {
    Fixture f;
    Box* a = f.add(30, 10, 0, 0);
    Box* b = f.add(50, 20, 0, 1);
    EXPECT_EQ(f.group.GetPreferredSize(), (ui::Size{30 + 2 + 50 + 2, 20 + 4}));
    f.group.SetRect({0, 0, 84, 24});
    // The row is as high as its tallest item, 20, without the gap of 4. The box of height 10
    // therefore starts at (20 - 10) / 2 = 5.
    EXPECT_EQ(a->GetRect(), (ui::Rect{0, 5, 30, 15}));
    // The second column starts after the first one and its gap, at 30 + 2 = 32.
    EXPECT_EQ(b->GetRect(), (ui::Rect{32, 0, 82, 20}));
    EXPECT_EQ(f.group.RowCount(), 1);
}

TEST(Group, SpareRoomGoesToTheColumnOfAnItemThatFillsItsWidth) {
    Fixture f;
    f.add(30, 10, 0, 0);
    Box* b = f.add(50, 20, 0, 1, VF_FILL_WIDTH);
    f.group.SetRect({0, 0, 104, 24});
    // The group prefers 84 and gets 104. The 20 spare pixels all go to the filling item's column,
    // 50 + 20 = 70, while the other stays at 30.
    EXPECT_EQ(f.group.ColumnWidths(), (std::vector<int>{30, 70}));
    // The item takes the whole widened column, 32 + 70 = 102, and the last 2 pixels remain the gap
    // after it.
    EXPECT_EQ(b->GetRect(), (ui::Rect{32, 0, 102, 20}));
}

TEST(Group, SpareHeightGoesToTheRowOfAnItemThatFillsItsHeight) {
    Fixture f;
    f.add(10, 10, 0, 0);
    Box* tall = f.add(10, 10, 1, 0, VF_FILL_HEIGHT);
    f.group.SetRect({0, 0, 12, 40});
    // Preferred 10 + 4 + 10 + 4 = 28: the 12 spare pixels go to the second row.
    EXPECT_EQ(f.group.RowHeights(), (std::vector<int>{10, 22}));
    // The second row starts at 10 + 4 = 14 and ends at 14 + 22 = 36, with its gap of 4 reaching
    // the group's bottom at 40.
    EXPECT_EQ(tall->GetRect(), (ui::Rect{0, 14, 10, 36}));
}

TEST(Group, ACentredItemSitsInTheMiddleOfItsColumnByIntegerHalving) {
    Fixture f;
    f.add(50, 10, 0, 0);
    Box* centred = f.add(31, 10, 1, 0, VF_CENTRE);
    f.group.SetRect({0, 0, 52, 28});
    // The column is 50 wide, so (50 - 31) / 2 = 9.5 is cut to 9 and the odd pixel falls on the
    // right.
    EXPECT_EQ(centred->GetRect().left, 9);
}

TEST(Group, AGroupNeverGetsSmallerThanItPrefers) {
    Fixture f;
    f.add(30, 10, 0, 0);
    // Only 5 by 5 pixels are offered. The top left corner is kept, and right and bottom move out
    // to the preferred 30 + 2 by 10 + 4.
    f.group.SetRect({5, 5, 10, 10});
    EXPECT_EQ(f.group.GetRect(), (ui::Rect{5, 5, 5 + 32, 5 + 14}));
}

TEST(Group, ARemovedItemGivesUpItsRowAndColumn) {
    Fixture f;
    f.add(30, 10, 0, 0);
    Box* wide = f.add(80, 30, 1, 1);
    ASSERT_EQ(f.group.GetPreferredSize(), (ui::Size{30 + 2 + 80 + 2, 10 + 4 + 30 + 4}));
    f.group.RemoveChild(wide);
    // RemoveChild hands the box back even though it carries VF_OWNED, so the caller has to delete
    // it.
    delete wide;
    // The box was alone in row 1 and column 1, so both vanish together with their gaps: 114 by 48
    // shrinks to 32 by 14.
    EXPECT_EQ(f.group.GetPreferredSize(), (ui::Size{32, 14}));
}

TEST(Group, SeparatorLinesRunBetweenRowsAndColumnsInTheMiddleOfTheGaps) {
    Fixture f;
    f.group.SetSpacing(4, 4);
    f.add(10, 10, 0, 0);
    f.add(10, 10, 0, 1);
    f.add(10, 10, 1, 0);
    f.group.SetRowLines(true);
    f.group.SetColumnLines(true);
    // Two tracks of 10 + 4 make exactly 28 each way, so no spare room shifts the lines.
    f.group.SetRect({0, 0, 28, 28});
    ui::PixelSurface surface(28, 28);
    ui::DeviceContext dc(surface);
    f.group.Paint(dc);
    // Rows of 10 + 4: lines at y = 14 - 2 = 12 and 26; columns likewise at x = 12 and 26.
    EXPECT_EQ(surface.colour_at(5, 12), CGroup::kLineColour);
    // The last row has a line too, in the middle of the gap that follows it.
    EXPECT_EQ(surface.colour_at(5, 26), CGroup::kLineColour);
    EXPECT_EQ(surface.colour_at(12, 5), CGroup::kLineColour);
    // The pixel just above the line keeps the surface's initial 0, which pins the line's upper
    // edge to y = 12.
    EXPECT_EQ(surface.colour_at(5, 11), ui::ColourRef(0));
    EXPECT_EQ(surface.colour_at(5, 5), ui::ColourRef(0));
}

TEST(Border, TheMarginLiesRightAndBelowAndIsThreePixelsWithASizeGrip) {
    struct Case {
        bool grip;
        ui::Size preferred;
    };
    // The margin is added once to each dimension of the 40 by 20 child: 3 with the grip gives 43
    // by 23, 1 without it gives 41 by 21.
    for (const Case c : {Case{true, {43, 23}}, Case{false, {41, 21}}}) {
        CBorder border;
        border.SetFlags(VF_SIZE_GRIP, c.grip);
        auto* child = new Box(40, 20, VF_OWNED);
        border.SetChild(child);
        EXPECT_EQ(border.GetPreferredSize(), c.preferred);
        // The rectangle is smaller than the border prefers, so the border grows to its preferred
        // size. The child stays at the origin in its own size, which puts the whole margin to the
        // right and below.
        border.SetRect({0, 0, 10, 10});
        EXPECT_EQ(border.GetRect(), (ui::Rect{0, 0, c.preferred.width, c.preferred.height}));
        EXPECT_EQ(child->GetRect(), (ui::Rect{0, 0, 40, 20}));
    }
}

// A parent in the structure view.
class StructureView : public CPaintObject {
public:
    int ViewKind() override { return 256; }
};

// The same childless border is painted under two parents, so a difference in the pixels comes from
// the parent alone.
TEST(Border, OutsideThePanelItDrawsARaisedFrameAndOnThePanelNone) {
    StructureView structure;
    CPaintObject panel;
    for (CVisualOb* parent :
         {static_cast<CVisualOb*>(&structure), static_cast<CVisualOb*>(&panel)}) {
        CBorder border;
        border.SetParent(parent);
        border.SetRect({0, 0, 10, 8});
        ui::PixelSurface surface(10, 8);
        ui::DeviceContext dc(surface);
        border.Paint(dc);
        const bool framed = parent == &structure;
        const ui::ColourRef shadow =
            framed ? ui::system_colour(ui::SystemColour::button_shadow) : 0;
        // A border without a frame leaves the surface's initial 0 in place, so 0 stands for "not
        // drawn" in both expected colours.
        const ui::ColourRef light = framed ? CBorder::kLightEdgeColour : 0;
        EXPECT_EQ(surface.colour_at(9, 3), shadow);  // right edge
        EXPECT_EQ(surface.colour_at(4, 7), shadow);  // bottom edge
        EXPECT_EQ(surface.colour_at(0, 3), light);   // left edge
        EXPECT_EQ(surface.colour_at(4, 0), light);   // top edge
        EXPECT_EQ(surface.colour_at(4, 3), ui::ColourRef(0));
        // The parent was set directly, without adopting the border as a child, so the link is
        // taken back by hand before the border goes out of scope.
        border.SetParent(nullptr);
    }
}

TEST(GroupLoose, ItReachesAsFarAsItsItemsAndItsOriginCanBeTakenBack) {
    GroupLoose loose;
    auto* a = new Box(10, 10, VF_OWNED);
    auto* b = new Box(20, 5, VF_OWNED);
    // Only the left and top of these one pixel rectangles matter to the results below; the extent
    // comes from each box's preferred size.
    a->SetRect({20, 30, 21, 31});
    b->SetRect({50, 10, 51, 11});
    loose.AddItem(a);
    loose.AddItem(b);
    // The size is measured from (0, 0), not from the first item: b reaches right to 50 + 20 = 70
    // and a reaches down to 30 + 10 = 40.
    EXPECT_EQ(loose.GetPreferredSize(), (ui::Size{70, 40}));
    // The smallest left (20, from a) and the smallest top (10, from b) are subtracted from both
    // items, so their distance to each other stays the same.
    loose.NormaliseOrigin();
    EXPECT_EQ(a->GetRect().left, 0);
    EXPECT_EQ(a->GetRect().top, 20);
    EXPECT_EQ(b->GetRect().left, 30);
    EXPECT_EQ(b->GetRect().top, 0);
    loose.SetRect({0, 0, 50, 30});
    // After the shift the items span exactly 50 by 30, and b has its full preferred size of 20 by
    // 5.
    EXPECT_EQ(b->GetRect(), (ui::Rect{30, 0, 50, 5}));
}

}  // namespace
