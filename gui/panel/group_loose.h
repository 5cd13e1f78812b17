// GroupLoose: holds freely placed items and is as large as they reach; each item keeps its place
// and takes its preferred size. The list control lays its choices out in one. GUI thread only.
#pragma once

#include "gui/visual/paint_object.h"

class GroupLoose : public CPaintObject {
public:
    GroupLoose();
    ~GroupLoose() override;

    void AddItem(CVisualOb* item);
    // Moves the items so that their smallest left and top become 0. The search for each minimum
    // starts at 999, so offsets beyond that are not taken back further.
    void NormaliseOrigin();

    ChildList* Children() override { return &items_; }
    Size GetPreferredSize() override;
    void SetRect(const Rect& rect) override;
    void SetFocus() override;

private:
    ChildList items_;
};
