// A grid of visual objects in rows and columns for the sequencer panel: each column as wide as
// its widest item and each row as high as its highest, a gap after every row and column, items
// centred vertically in their row (and across with VF_CENTRE), stretched with VF_FILL_WIDTH or
// VF_FILL_HEIGHT, and never laid out smaller than it prefers. Its items are its owned children.
// GUI thread only.
#pragma once

#include <vector>

#include "gui/visual/paint_object.h"

class SequencerGrid : public CPaintObject {
public:
    struct Cell {
        CVisualOb* item;
        int row;
        int column;
    };

    SequencerGrid();
    ~SequencerGrid() override;

    // The item becomes the last child; the grid removes its items itself.
    void AddItem(CVisualOb* item, int row, int column);
    void SetSpacing(int column_gap, int row_gap) {
        column_gap_ = column_gap;
        row_gap_ = row_gap;
    }
    int ColumnGap() const { return column_gap_; }
    int RowGap() const { return row_gap_; }
    const std::vector<Cell>& Cells() const { return cells_; }
    // The cell of an item; none for an item that is not here.
    const Cell* CellOf(const CVisualOb* item) const;

    ChildList* Children() override { return &children_; }
    Size GetPreferredSize() override;
    void SetRect(const Rect& rect) override;
    // The lowest tab index among the children, the highest with Shift held.
    void SetFocus() override;

private:
    void Measure();

    ChildList children_;
    std::vector<Cell> cells_;
    std::vector<int> column_widths_;
    std::vector<int> row_heights_;
    int column_gap_ = 2;
    int row_gap_ = 4;
};
