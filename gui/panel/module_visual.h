// Ctl_Wnd: the visual of one module: a border around a group of the module's own items (its
// title label, plug labels and controls, one per row), placed at the module's rectangle in the
// view and storing it back, draggable and nudged by the arrow keys, with a control's hint and
// value as its tooltip. GUI thread only.
#pragma once

#include "gui/panel/border.h"

class CGroup;
class CUG;

class Ctl_Wnd : public CBorder {
public:
    // Arrow keys the frame nudges its selection with.
    static constexpr int kKeyLeft = 37;
    static constexpr int kKeyUp = 38;
    static constexpr int kKeyRight = 39;
    static constexpr int kKeyDown = 40;

    // A visual made for the structure view fills its background.
    Ctl_Wnd(CUG& module, int view);
    ~Ctl_Wnd() override;

    CGroup* InnerGroup() const;

    // Into the inner group, in a new row.
    void AddChild(CVisualOb* child, bool at_front) override;
    CDocOb* DocumentObject() override;
    // Titles are the title label's business; a selection change reaches the plug labels too.
    void OnNotify(Notifier* sender, int32_t code, intptr_t argument) override;
    // Builds the inner group and the module's items, then takes the module's rectangle at the
    // preferred size (at least the stored size with a size grip).
    void Open() override;
    // Also stores the rectangle in the module; the plug labels' wires follow.
    void SetRect(const Rect& rect) override;
    void Paint(DC& dc) override;
    void HandleKeyDown(int key, int repeat, int flags) override;
    // A panel control's hint, " : " when there is one, and its value text; nothing for other
    // modules.
    std::string GetTooltipText() override;

private:
    void NotifyPlugLabels(int32_t code);

    CUG* module_;
};
