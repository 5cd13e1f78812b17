// CBorder: holds one child and keeps a margin to its right and below it (3 pixels with a size
// grip, else 1); outside the panel view it draws a thin raised frame. GUI thread only.
#pragma once

#include "gui/visual/paint_object.h"

class CBorder : public CPaintObject {
public:
    static constexpr vl::ui::ColourRef kLightEdgeColour = 0xB4B4B4;

    ~CBorder() override;

    int Margin() const { return HasFlags(VF_SIZE_GRIP) ? 3 : 1; }
    CVisualOb* Child() const { return child_.empty() ? nullptr : child_.front(); }
    // The one child: a new one takes the place of the old, which is left to its owner.
    void SetChild(CVisualOb* child);

    ChildList* Children() override { return &child_; }
    // The child's size plus the margin; the own size without a child.
    Size GetPreferredSize() override;
    // At least the child's size plus the margin; the child fills it but for the margin.
    void SetRect(const Rect& rect) override;
    void Paint(DC& dc) override;

private:
    ChildList child_;
};
