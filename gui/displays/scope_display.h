// The scope's display: axes with volt ticks, their labels when there is room, and the two
// traces its unit last captured (only those whose input is wired from a module that runs).
#pragma once

#include "gui/displays/has_owner_drawn.h"

class Ctl_Scope;

class ScopeDisplay : public hasOwnerDrawn {
public:
    static constexpr vl::ui::ColourRef kAxisColour = vl::ui::rgb(0, 100, 0);
    static constexpr vl::ui::ColourRef kTraceAColour = vl::ui::rgb(0, 255, 0);
    static constexpr vl::ui::ColourRef kTraceBColour = vl::ui::rgb(250, 250, 0);
    // Below this height the ticks are 4 V apart; up to this one no labels are written.
    static constexpr int kFineTickHeight = 50;
    static constexpr int kLabelledHeight = 30;
    static constexpr int kDrawnPoints = 100;

    explicit ScopeDisplay(Ctl_Scope& scope);
    void Paint(CMyOwnerDrawn& window, vl::ui::DeviceContext& dc) override;
    vl::ui::Size GetSize() override { return {10, 10}; }

    // Pixels per 1.0 (10 V) of a display that high.
    static float Scale(int height) { return static_cast<float>(height) * 20.0f / 43.0f; }

private:
    Ctl_Scope& scope_;
};
