/*
 * Lays out child widgets in rows and columns sized by their contents. AddItem records a cell for
 * each child, Measure turns the cells into column widths and row heights, and SetRect shares out
 * spare room and places the items. The two size vectors are scratch space: SetRect stretches them
 * in place, so each layout must begin by measuring again.
 */
#include "gui/sequencer/sequencer_grid.h"

#include <algorithm>
#include <numeric>

#include "gui/visual/modifier_keys.h"

SequencerGrid::SequencerGrid() {
    SetFlags(VF_HIT_CHILDREN, true);
}

SequencerGrid::~SequencerGrid() {
    // Done here because children_ is a member of this class and is already gone when the base
    // destructor runs.
    DeleteOwnedChildren();
}

// A null item or a negative cell is ignored, and the grid does not take the item. Cells hold plain
// pointers, so an added item must stay alive as long as the grid measures or places it.
void SequencerGrid::AddItem(CVisualOb* item, int row, int column) {
    if (item == nullptr || row < 0 || column < 0)
        return;
    AddChild(item, false);
    item->SetFlags(VF_UNLINK_ON_DESTROY, false);
    cells_.push_back({item, row, column});
}

const SequencerGrid::Cell* SequencerGrid::CellOf(const CVisualOb* item) const {
    for (const Cell& cell : cells_)
        if (cell.item == item)
            return &cell;
    return nullptr;
}

// A column or row with no items, before one that has some, measures 0 but still counts for a gap:
// items in columns 0 and 2 give three widths.
void SequencerGrid::Measure() {
    column_widths_.clear();
    row_heights_.clear();
    for (const Cell& cell : cells_) {
        const Size size = cell.item->GetPreferredSize();
        if (size_t(cell.column) >= column_widths_.size())
            column_widths_.resize(size_t(cell.column) + 1, 0);
        if (size_t(cell.row) >= row_heights_.size())
            row_heights_.resize(size_t(cell.row) + 1, 0);
        column_widths_[size_t(cell.column)] =
            std::max(column_widths_[size_t(cell.column)], size.width);
        row_heights_[size_t(cell.row)] = std::max(row_heights_[size_t(cell.row)], size.height);
    }
}

vl::ui::Size SequencerGrid::GetPreferredSize() {
    // Widths 30 and 50 with a gap of 2 give 80 + 4 = 84.
    Measure();
    // A gap after the last row and column too.
    const int width = std::accumulate(column_widths_.begin(), column_widths_.end(), 0) +
                      column_gap_ * int(column_widths_.size());
    const int height = std::accumulate(row_heights_.begin(), row_heights_.end(), 0) +
                       row_gap_ * int(row_heights_.size());
    return {width, height};
}

void SequencerGrid::SetRect(const Rect& rect) {
    // Also refills the widths and heights, which still hold the last layout's stretching.
    const Size preferred = GetPreferredSize();
    int stretch_row = -1;
    int stretch_column = -1;
    // If several items ask to fill, the last one added names the single row or column that takes
    // the spare room.
    for (const Cell& cell : cells_) {
        if (cell.item->HasFlags(VF_FILL_HEIGHT))
            stretch_row = cell.row;
        if (cell.item->HasFlags(VF_FILL_WIDTH))
            stretch_column = cell.column;
    }
    Rect placed = rect;
    // With 84 preferred, a width of 100 gives 16 to the stretched column, or leaves it empty at
    // the right if there is none; a width of 60 is widened to 84.
    const int spare_width = rect.width() - preferred.width;
    if (spare_width < 0)
        placed.right = placed.left + preferred.width;
    else if (stretch_column >= 0)
        column_widths_[size_t(stretch_column)] += spare_width;
    const int spare_height = rect.height() - preferred.height;
    if (spare_height < 0)
        placed.bottom = placed.top + preferred.height;
    else if (stretch_row >= 0)
        row_heights_[size_t(stretch_row)] += spare_height;
    CPaintObject::SetRect(placed);
    for (const Cell& cell : cells_) {
        // Offsets start at 0, not at the grid's own corner, so items are placed relative to the
        // grid. A negative gap makes neighbours overlap: 20 wide with a gap of -2 puts the second
        // at 18.
        int x = 0;
        for (int j = 0; j < cell.column; ++j)
            x += column_widths_[size_t(j)] + column_gap_;
        int y = 0;
        for (int i = 0; i < cell.row; ++i)
            y += row_heights_[size_t(i)] + row_gap_;
        const Size size = cell.item->GetPreferredSize();
        const int column_width = column_widths_[size_t(cell.column)];
        const int row_height = row_heights_[size_t(cell.row)];
        int width = size.width;
        // Filling takes precedence over centring.
        if (cell.item->HasFlags(VF_FILL_WIDTH))
            width = column_width;
        else if (cell.item->HasFlags(VF_CENTRE))
            x += (column_width - size.width) / 2;
        int height = size.height;
        if (cell.item->HasFlags(VF_FILL_HEIGHT))
            height = row_height;
        else
            y += (row_height - size.height) / 2;
        cell.item->SetRect({x, y, x + width, y + height});
    }
}

void SequencerGrid::SetFocus() {
    const bool backwards = vl::gui::ModifierKeys::shift_held();
    CVisualOb* chosen = nullptr;
    for (CVisualOb* child : children_) {
        const int index = child->TabIndex();
        if (index < 0)
            continue;
        // The strict comparison keeps the earliest child among equal indexes. If the chosen child
        // is itself a grid, it repeats this search among its own children.
        if (chosen == nullptr ||
            (backwards ? index > chosen->TabIndex() : index < chosen->TabIndex()))
            chosen = child;
    }
    if (chosen != nullptr)
        chosen->SetFocus();
    else
        CPaintObject::SetFocus();
}
