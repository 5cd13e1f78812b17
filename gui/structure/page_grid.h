// PageGrid: the row and column grid the properties pages lay their items on: each column as
// wide as its widest item, each row as tall as its tallest, a fixed gap after each, items
// centred vertically in their rows, and optional light lines between the rows. The pages' items
// are owned by the grid. Focus goes to the item with the lowest tab index (the highest with
// Shift held).
#pragma once

#include <vector>

#include "gui/visual/paint_object.h"

class PageGrid : public CPaintObject {
public:
    static constexpr vl::ui::ColourRef kRowLineColour = 0xC8C8C8;

    PageGrid();
    ~PageGrid() override;

    // Adopts the item into the cell.
    void AddItem(CVisualOb* item, int row, int column);
    int RowCount() const { return last_row_ + 1; }
    void SetSpacing(int column_gap, int row_gap);
    void SetRowLines(bool on) { row_lines_ = on; }
    // The cell an item sits in; false for an item that is not the grid's.
    bool CellOf(const CVisualOb* item, int& row, int& column) const;

    ChildList* Children() override { return &children_; }
    Size GetPreferredSize() override;
    void SetRect(const Rect& rect) override;
    void Paint(DC& dc) override;
    void SetFocus() override;

private:
    struct Cell {
        CVisualOb* item;
        int row;
        int column;
    };
    void Measure();

    ChildList children_;
    std::vector<Cell> cells_;
    std::vector<int> column_widths_;
    std::vector<int> row_heights_;
    int last_row_ = -1;
    int row_gap_ = 4;
    int column_gap_ = 2;
    bool row_lines_ = false;
};
