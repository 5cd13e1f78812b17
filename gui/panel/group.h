// CGroup: lays its items out on a grid of rows and columns. Each column is as wide as its widest
// item and each row as high as its highest, with a fixed gap after every row and column; an
// item marked to fill its width or height takes the spare room of its column or row, other items
// sit centred in their row (and, when asked, in their column). Optional separator lines are drawn
// between rows and columns. The module frame, the properties pages and the step sequencer's
// panel are laid out by it. GUI thread only.
#pragma once

#include <vector>

#include "gui/visual/paint_object.h"

class CGroup : public CPaintObject {
public:
    // The colour of the separator lines.
    static constexpr vl::ui::ColourRef kLineColour = 0xC8C8C8;

    CGroup();
    // Deletes the items it owns; the others are left to their owners.
    ~CGroup() override;

    // Adds the item at the back of the children in that cell; the group takes the item out of
    // its list itself when it goes, so the item does not unlink on its own.
    void AddItem(CVisualOb* item, int row, int column);
    // The next free row.
    int RowCount() const { return last_row_ + 1; }
    void SetSpacing(int column_gap, int row_gap);
    // Forgets the item's cell (the first one it has).
    void RemoveItem(CVisualOb* item);
    void SetRowLines(bool on) { row_lines_ = on; }
    void SetColumnLines(bool on) { column_lines_ = on; }

    const std::vector<int>& ColumnWidths() const { return column_widths_; }
    const std::vector<int>& RowHeights() const { return row_heights_; }

    ChildList* Children() override { return &items_; }
    // The columns' widths and the rows' heights, each with its gap after it.
    Size GetPreferredSize() override;
    // A new size lays the items out again; a group never gets smaller than it prefers.
    void SetRect(const Rect& rect) override;
    void Paint(DC& dc) override;
    // The child first in the focus order (the last with Shift held), else the group itself.
    void SetFocus() override;

    // An item's place on the grid.
    struct Cell {
        CVisualOb* item;
        int row;
        int column;
    };
    // In the order the items were added; cells of items taken out of the children are dropped
    // first, so none is of an item the group no longer holds.
    const std::vector<Cell>& Cells();
    // The item's cell (the first it has); none for an item that is not on the grid.
    const Cell* CellOf(const CVisualOb* item);
    // The same as a row and a column; false for an item that is not on the grid.
    bool CellOf(const CVisualOb* item, int& row, int& column);
    int ColumnGap() const { return column_gap_; }
    int RowGap() const { return row_gap_; }

private:
    // Cells of items no longer among the children are dropped first.
    void Measure();
    void DropCellsOfRemovedItems();

    ChildList items_;
    std::vector<Cell> cells_;
    int last_row_ = -1;
    int row_gap_ = 4;
    int column_gap_ = 2;
    bool row_lines_ = false;
    bool column_lines_ = false;
    std::vector<int> column_widths_;
    std::vector<int> row_heights_;
};

// The focus goes to the child of the smallest tab index (the largest with Shift held) among the
// children in the focus order; false when none is in it.
bool focus_first_in_tab_order(CVisualOb::ChildList& children);
