/*
 * Places child items in cells by row and column. AddItem records the cells, Measure derives column
 * widths and row heights from the items' preferred sizes, and SetRect turns those into a rectangle
 * for each item. Nothing is laid out when an item is added, so SetRect has to follow the last
 * AddItem or change of spacing. Painting reuses the row heights of the latest measurement.
 */
#include "gui/structure/page_grid.h"

#include <algorithm>

#include "gui/containers/single_child.h"
#include "gui/visual/modifier_keys.h"

PageGrid::PageGrid() {
    SetFlags(VF_HIT_CHILDREN, true);
}

PageGrid::~PageGrid() {
    Close();
    DeleteOwnedChildren();
    // Children that remain after the owned ones are deleted only lose their parent. The loop runs
    // over a copy so that SetParent may alter the list.
    for (CVisualOb* child : ChildList(children_))
        child->SetParent(nullptr);
}

// Null items and negative positions are ignored; Measure converts the positions to unsigned
// indices and relies on that. The cell keeps a bare pointer that nothing here removes, so an item
// must live as long as the grid is measured or laid out.
void PageGrid::AddItem(CVisualOb* item, int row, int column) {
    if (item == nullptr || row < 0 || column < 0)
        return;
    AdoptChild(item, false);
    // The grid takes its items out itself.
    item->SetFlags(VF_UNLINK_ON_DESTROY, false);
    cells_.push_back({item, row, column});
    last_row_ = std::max(last_row_, row);
}

// Takes effect at the next measurement or SetRect; the present layout stays.
void PageGrid::SetSpacing(int column_gap, int row_gap) {
    column_gap_ = column_gap;
    row_gap_ = row_gap;
}

// On false, row and column keep the caller's values.
bool PageGrid::CellOf(const CVisualOb* item, int& row, int& column) const {
    for (const Cell& cell : cells_)
        if (cell.item == item) {
            row = cell.row;
            column = cell.column;
            return true;
        }
    return false;
}

// Starts from nothing each time, so sizes can shrink as well as grow. A row or column without
// items gets size 0 but still takes its gap: with items in rows 0 and 2, row 1 adds just row_gap_.
void PageGrid::Measure() {
    column_widths_.clear();
    row_heights_.clear();
    for (const Cell& cell : cells_) {
        const Size size = cell.item->GetPreferredSize();
        if (size_t(cell.row) >= row_heights_.size())
            row_heights_.resize(size_t(cell.row) + 1, 0);
        if (size_t(cell.column) >= column_widths_.size())
            column_widths_.resize(size_t(cell.column) + 1, 0);
        row_heights_[size_t(cell.row)] = std::max(row_heights_[size_t(cell.row)], size.height);
        column_widths_[size_t(cell.column)] =
            std::max(column_widths_[size_t(cell.column)], size.width);
    }
}

// The gap counts after the last row and column too: rows of 20 and 14 with a gap of 4 give a
// height of 42.
vl::ui::Size PageGrid::GetPreferredSize() {
    Measure();
    Size size;
    for (int h : row_heights_)
        size.height += h + row_gap_;
    for (int w : column_widths_)
        size.width += w + column_gap_;
    return size;
}

void PageGrid::SetRect(const Rect& rect) {
    // Also refreshes the widths and heights that the loop below indexes, so it must come first. A
    // caller can pass an empty rectangle to get exactly the size the items need.
    const Size wanted = GetPreferredSize();
    // Never narrower or lower than the items need.
    Rect r = rect;
    r.right = std::max(r.right, r.left + wanted.width);
    r.bottom = std::max(r.bottom, r.top + wanted.height);
    CPaintObject::SetRect(r);
    for (const Cell& cell : cells_) {
        int x = 0;
        // Sums the columns to the left: widths 50 and 30 with a gap of 2 put column 2 at x = 84.
        for (int j = 0; j < cell.column; ++j)
            x += column_widths_[size_t(j)] + column_gap_;
        int y = 0;
        for (int i = 0; i < cell.row; ++i)
            y += row_heights_[size_t(i)] + row_gap_;
        const Size size = cell.item->GetPreferredSize();
        const int width =
            cell.item->HasFlags(VF_FILL_WIDTH) ? column_widths_[size_t(cell.column)] : size.width;
        // Filling wins over centring. A centred item 20 wide in a column of 50 moves right by 15.
        if (cell.item->HasFlags(VF_CENTRE) && !cell.item->HasFlags(VF_FILL_WIDTH))
            x += (column_widths_[size_t(cell.column)] - size.width) / 2;
        const int row_height = row_heights_[size_t(cell.row)];
        int height = size.height;
        if (cell.item->HasFlags(VF_FILL_HEIGHT))
            height = row_height;
        else
            y += (row_height - size.height) / 2;
        cell.item->SetRect({x, y, x + width, y + height});
    }
}

void PageGrid::Paint(DC& dc) {
    if (row_lines_) {
        const vl::ui::Pen previous = dc.select_pen({vl::ui::PenStyle::solid, 1, kRowLineColour});
        int y = 0;
        for (int h : row_heights_) {
            y += h + row_gap_;
            // The line runs through the middle of the gap below the row: a first row of 20 with a
            // gap of 4 has it at y = 22. The last row gets one as well.
            dc.move_to(0, y - row_gap_ / 2);
            dc.line_to(rect_.width(), y - row_gap_ / 2);
        }
        dc.select_pen(previous);
    }
    CPaintObject::Paint(dc);
}

// The grid takes the focus itself only when no child qualifies.
void PageGrid::SetFocus() {
    if (CVisualOb* chosen =
            vl::gui::first_in_focus_order(children_, vl::gui::ModifierKeys::shift_held()))
        chosen->SetFocus();
    else
        CPaintObject::SetFocus();
}
