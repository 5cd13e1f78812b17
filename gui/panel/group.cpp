/*
 * Keeps the children in items_ and their grid places in cells_; the two can differ once a child is
 * taken out, so stale cells are dropped before the grid is measured. GetPreferredSize fills
 * column_widths_ and row_heights_, and SetRect calls it, adds the spare room to those arrays and
 * places the items by running sums over them. Paint takes its separator lines from the same
 * arrays, so they follow the last measuring or layout.
 */
#include "gui/panel/group.h"

#include <algorithm>
#include <climits>

#include "gui/visual/modifier_keys.h"

CGroup::CGroup() {
    SetFlags(VF_UNLINK_ON_DESTROY | VF_HIT_CHILDREN, true);
}

CGroup::~CGroup() {
    Close();
    DeleteOwnedChildren();
    for (CVisualOb* item : ChildList(items_))
        item->SetParent(nullptr);
}

void CGroup::AddItem(CVisualOb* item, int row, int column) {
    if (item == nullptr)
        return;
    CVisualOb::AddChild(item, false);
    item->SetFlags(VF_UNLINK_ON_DESTROY, false);
    cells_.push_back({item, row, column});
    // Only ever grows: RemoveItem and dropped cells leave it alone, so RowCount is one past the
    // highest row ever used. Rows 0 and 5 give 6, and an empty group gives 0.
    last_row_ = std::max(last_row_, row);
}

void CGroup::SetSpacing(int column_gap, int row_gap) {
    column_gap_ = column_gap;
    row_gap_ = row_gap;
}

// Touches cells_ alone. The item stays a child, but without a cell it is no longer measured or
// placed.
void CGroup::RemoveItem(CVisualOb* item) {
    auto it = std::find_if(cells_.begin(), cells_.end(),
                           [item](const Cell& cell) { return cell.item == item; });
    if (it != cells_.end())
        cells_.erase(it);
}

const CGroup::Cell* CGroup::CellOf(const CVisualOb* item) {
    const std::vector<Cell>& cells = Cells();
    auto it = std::find_if(cells.begin(), cells.end(),
                           [item](const Cell& cell) { return cell.item == item; });
    return it != cells.end() ? &*it : nullptr;
}

bool CGroup::CellOf(const CVisualOb* item, int& row, int& column) {
    const Cell* cell = CellOf(item);
    if (cell == nullptr)
        return false;
    row = cell->row;
    column = cell->column;
    return true;
}

// The reference is to cells_ itself, so a later AddItem, RemoveItem or drop can invalidate it,
// along with a pointer got from CellOf.
const std::vector<CGroup::Cell>& CGroup::Cells() {
    DropCellsOfRemovedItems();
    return cells_;
}

void CGroup::DropCellsOfRemovedItems() {
    // Compares pointers and never reads through cell.item, because an item that has left the
    // children may already be deleted.
    std::erase_if(cells_, [this](const Cell& cell) {
        return std::find(items_.begin(), items_.end(), cell.item) == items_.end();
    });
}

void CGroup::Measure() {
    DropCellsOfRemovedItems();
    column_widths_.clear();
    row_heights_.clear();
    for (const Cell& cell : cells_) {
        // A negative row or column leaves the item among the children but out of the layout, here
        // and in SetRect.
        if (cell.row < 0 || cell.column < 0)
            continue;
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

vl::ui::Size CGroup::GetPreferredSize() {
    Measure();
    Size size{0, 0};
    // A row without items counts as 0 high but still gets its gap: items 20 high in rows 0 and 2
    // with a gap of 4 give 24 + 4 + 24 = 52.
    for (int h : row_heights_)
        size.height += h + row_gap_;
    for (int w : column_widths_)
        size.width += w + column_gap_;
    return size;
}

void CGroup::SetRect(const Rect& rect_in) {
    // A plain move: item positions are relative to the group and stay valid. Nothing is measured,
    // so an item whose preferred size has changed is not laid out again until a call brings
    // another size.
    if (rect_in.width() == rect_.width() && rect_in.height() == rect_.height()) {
        CPaintObject::SetRect(rect_in);
        return;
    }
    int stretch_row = -1;
    int stretch_column = -1;
    // Must come before the loop below, which reads through cell.item: measuring drops the cells of
    // removed items and resets the arrays to their unstretched sizes.
    const Size preferred = GetPreferredSize();
    // Only one row and one column stretch. With several filling items the last in cell order
    // decides.
    for (const Cell& cell : cells_) {
        if (cell.item->HasFlags(VF_FILL_HEIGHT))
            stretch_row = cell.row;
        if (cell.item->HasFlags(VF_FILL_WIDTH))
            stretch_column = cell.column;
    }
    Rect rect = rect_in;
    // Columns of 30 and 50 with a gap of 2 prefer 84. A width of 100 leaves 16 to spare, and a
    // filling item in column 1 makes that column 66; without one the 16 pixels stay free at the
    // right.
    const int spare_width = rect.width() - preferred.width;
    if (spare_width < 0)
        rect.right = rect.left + preferred.width;
    else if (stretch_column >= 0 && size_t(stretch_column) < column_widths_.size())
        column_widths_[size_t(stretch_column)] += spare_width;
    // The size check is needed because a filling item with a negative column can name a row that
    // was never measured.
    const int spare_height = rect.height() - preferred.height;
    if (spare_height < 0)
        rect.bottom = rect.top + preferred.height;
    else if (stretch_row >= 0 && size_t(stretch_row) < row_heights_.size())
        row_heights_[size_t(stretch_row)] += spare_height;
    CPaintObject::SetRect(rect);

    for (const Cell& cell : cells_) {
        if (cell.row < 0 || cell.column < 0)
            continue;
        int x = 0;
        for (int j = 0; j < cell.column; ++j)
            x += column_widths_[size_t(j)] + column_gap_;
        int y = 0;
        for (int i = 0; i < cell.row; ++i)
            y += row_heights_[size_t(i)] + row_gap_;
        const int column_width = column_widths_[size_t(cell.column)];
        const int row_height = row_heights_[size_t(cell.row)];
        const Size size = cell.item->GetPreferredSize();
        int width = size.width;
        // Filling wins over centring. An item with neither flag stays at the left of its column,
        // while in height centring is the default: 10 high in a row of 20 moves down by 5.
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

void CGroup::Paint(DC& dc) {
    if (row_lines_ || column_lines_) {
        const vl::ui::Pen previous = dc.select_pen({vl::ui::PenStyle::solid, 1, kLineColour});
        const int w = rect_.width();
        const int h = rect_.height();
        if (row_lines_) {
            int y = 0;
            for (int height : row_heights_) {
                y += height + row_gap_;
                // The line runs through the middle of the gap: a first row 20 high with a gap of 4
                // takes y to 24 and puts the line at 22. The last row gets a line below it too.
                dc.move_to(0, y - row_gap_ / 2);
                dc.line_to(w, y - row_gap_ / 2);
            }
        }
        if (column_lines_) {
            // Half the row gap, as for the rows.
            int x = 0;
            for (int width : column_widths_) {
                x += width + column_gap_;
                dc.move_to(x - row_gap_ / 2, 0);
                dc.line_to(x - row_gap_ / 2, h);
            }
        }
        dc.select_pen(previous);
    }
    CPaintObject::Paint(dc);
}

bool focus_first_in_tab_order(CVisualOb::ChildList& children) {
    const bool backwards = vl::gui::ModifierKeys::shift_held();
    CVisualOb* chosen = nullptr;
    for (CVisualOb* child : children) {
        if (child->TabIndex() < 0)
            continue;
        // The comparison is strict, so among equal tab indexes the child earliest in the list wins
        // in both directions.
        if (chosen == nullptr || (backwards ? child->TabIndex() > chosen->TabIndex()
                                            : child->TabIndex() < chosen->TabIndex()))
            chosen = child;
    }
    if (chosen == nullptr)
        return false;
    chosen->SetFocus();
    return true;
}

void CGroup::SetFocus() {
    if (!focus_first_in_tab_order(items_))
        CPaintObject::SetFocus();
}
