// What a grid group tells of its items: each one's cell in the order added, its gaps, and no cell
// for an item once it has left the children, even before the next layout.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gui/panel/group.h"

namespace {

class Item : public CPaintObject {
public:
    Size GetPreferredSize() override { return {10, 10}; }
};

std::vector<std::pair<int, int>> places(CGroup& group) {
    std::vector<std::pair<int, int>> found;
    for (const CGroup::Cell& cell : group.Cells())
        found.emplace_back(cell.row, cell.column);
    return found;
}

TEST(GroupCells, EachItemHasTheCellItWasAddedAtAndTheGapsAreTheOnesSet) {
    CGroup group;
    EXPECT_EQ(group.ColumnGap(), 2);
    EXPECT_EQ(group.RowGap(), 4);
    group.SetSpacing(-2, 0);
    EXPECT_EQ(group.ColumnGap(), -2);
    EXPECT_EQ(group.RowGap(), 0);
    auto* a = new Item();
    auto* b = new Item();
    a->SetFlags(VF_OWNED, true);
    b->SetFlags(VF_OWNED, true);
    group.AddItem(b, 2, 1);
    group.AddItem(a, 0, 3);
    EXPECT_EQ(places(group), (std::vector<std::pair<int, int>>{{2, 1}, {0, 3}}));
    ASSERT_NE(group.CellOf(a), nullptr);
    EXPECT_EQ(group.CellOf(a)->item, a);
    EXPECT_EQ(group.CellOf(a)->row, 0);
    EXPECT_EQ(group.CellOf(a)->column, 3);
    Item stranger;
    EXPECT_EQ(group.CellOf(&stranger), nullptr);
}

TEST(GroupCells, AnItemTakenOutOfTheChildrenHasNoCellAnyMore) {
    CGroup group;
    auto* kept = new Item();
    auto* taken = new Item();
    kept->SetFlags(VF_OWNED, true);
    group.AddItem(kept, 0, 0);
    group.AddItem(taken, 0, 1);
    group.RemoveChild(taken);
    EXPECT_EQ(group.CellOf(taken), nullptr);
    ASSERT_EQ(group.Cells().size(), 1u);
    EXPECT_EQ(group.Cells()[0].item, kept);
    delete taken;
}

}  // namespace
