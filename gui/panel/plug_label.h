// CPlugWnd: the label of one plug of a module in the structure view: the plug's name in the
// colour of its data type (right-aligned for an output), the plug's hint as its tooltip, the
// point where its wires attach, and where a new wire is dragged from. GUI thread only.
#pragma once

#include "gui/panel/text_label.h"

class CPlug2;

class CPlugWnd : public CMyTextLabel {
public:
    // What the module visual tells its plug labels.
    static constexpr int32_t kPositionChanged = 45;
    static constexpr int32_t kModuleSelectionChanged = 46;

    explicit CPlugWnd(CPlug2& plug);
    // Stops listening to the plug.
    ~CPlugWnd() override;

    CPlug2* Plug() const { return plug_; }
    // Where wires attach, in the label's coordinates: just outside its right edge for an output,
    // its left edge for the others, half way down.
    Point ConnectionPoint();
    // The connection point in the coordinates of the view's root, stored in the plug (which
    // tells its wires).
    void UpdatePlugPosition();

    // Plug dying (8), highlight (36, the colour), position (45), module selection (46).
    void OnNotify(Notifier* sender, int32_t code, intptr_t argument) override;
    void Open() override;
    // While the layout is editable a press starts a new wire from this plug.
    void HandleLButtonDown(int flags, int x, int y) override;
    // The plug's description up to its first "." (the whole of it when it starts with one).
    std::string GetTooltipText() override;

private:
    CPlug2* plug_;
};
