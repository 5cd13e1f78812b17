// control_group: the visual of a control group inside its frame: a free-form container of the
// members' frames, as large as their extent from its origin, each member at its own place with
// its own preferred size.
#pragma once

#include "gui/visual/paint_object.h"

class control_group_ob;

class control_group : public CPaintObject {
public:
    explicit control_group(control_group_ob* group);
    ~control_group() override;

    ChildList* Children() override { return &children_; }
    // The member with the lowest tab index of 0 or more (the highest with Shift held), else
    // the group itself.
    void SetFocus() override;
    CDocOb* DocumentObject() override;
    void SetRect(const Rect& rect) override;
    Size GetPreferredSize() override;

private:
    control_group_ob* group_;
    ChildList children_;
};
