// CPatchSelDecorator: a windowless frame that puts the program-selection row above a container's
// panel: previous and next program, the program's name with the list of every program, the MIDI
// channel, the bank-file menu and the program copy dialog. The row's widgets flow into lines 24
// pixels high that wrap at the decorator's width; the panel takes the rest. GUI thread only.
#pragma once

#include <vector>

#include "gui/visual/paint_object.h"

class CDocOb;

class CPatchSelDecorator : public CPaintObject {
public:
    enum Role { kRowWidget = 0, kPanel = 1 };
    static constexpr int kLineHeight = 24;

    // Builds the row from the container's "Program", "Program Name" and "Channel" parameters
    // (each missing one leaves its widgets out); FILE and COPY are always there.
    explicit CPatchSelDecorator(CDocOb& container);
    ~CPatchSelDecorator() override;

    // The object becomes the last child, owned here; the panel is added with role 1.
    void AddItem(CVisualOb* object, int role, int index);
    // The row's widgets in keyboard order, and the panel (none before it is added).
    std::vector<CVisualOb*> RowWidgets() const;
    CVisualOb* Panel() const;

    ChildList* Children() override { return &children_; }
    // The lowest child tab index, or the highest while Shift is held.
    void SetFocus() override;
    void SetRect(const Rect& rect) override;
    // The panel's size with the row above it, flowed at the panel's width.
    Size GetPreferredSize() override;
    // The children draw; the decorator has nothing of its own.
    void Paint(DC&) override {}

    // Where each row widget goes at that width, in row order, and the lowest bottom among them.
    struct Flow {
        std::vector<Rect> rects;
        int bottom = 0;
    };
    Flow FlowRow(int width);
    // The flow itself, for items of those sizes.
    static Flow FlowLayout(const std::vector<Size>& sizes, int width, int column_gap, int row_gap);

private:
    struct Item {
        CVisualOb* object;
        int role;
        int index;
    };

    int row_gap_ = 0;
    int column_gap_ = 0;
    ChildList children_;
    std::vector<Item> items_;
};
