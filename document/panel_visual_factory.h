// What a module's panel look asks of the panel GUI: its framed visual, its title label and the
// skinned widgets the panel controls show their values with. The GUI installs its factory when an
// editor opens; without one (headless runs) modules make no visuals and add no items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CPlug2;
class CUG;
class CVisualOb;
class control_mapper_bmc;
class generic_parameter;

class PanelVisualFactory {
public:
    virtual ~PanelVisualFactory() = default;

    // The installed factory, or none. GUI thread only.
    static PanelVisualFactory* installed();
    // Installs a factory (none removes it); the caller keeps it alive while installed.
    static void install(PanelVisualFactory* factory);

    // The module's framed visual for a view (its items come from AddPanelVisuals when it opens);
    // the caller owns it.
    virtual CVisualOb* CreateModuleVisual(CUG& module, int view) = 0;
    // The view kind of the tree a visual belongs to.
    virtual int ViewKindOf(CVisualOb* visual) = 0;
    // The label of a plug in the structure view.
    virtual CVisualOb* CreatePlugLabel(CPlug2& plug) = 0;
    // Puts an item made here under a visual (a module visual lays it out in a new row), which
    // then owns it.
    virtual void AdoptItem(CVisualOb* parent, CVisualOb* item) = 0;
    // The label that shows the module's title and follows it, as the view of the visual it goes
    // under wants it; where the module hides its title on the panel, a blank label instead.
    virtual CVisualOb* CreateTitleLabel(CUG& module, CVisualOb* parent, bool title_shown) = 0;
    // A knob, slider, button, LED or bar graph drawn from the skin picture of that name, which
    // owns the mapper; a latching button toggles on each click. The visual flags given are set
    // on it besides its own.
    virtual CVisualOb* CreateBitmapControl(const std::string& image,
                                           std::unique_ptr<control_mapper_bmc> mapper,
                                           bool latching, uint32_t extra_flags) = 0;
    // A one-line label showing the parameter's display text (none: an empty label).
    virtual CVisualOb* CreateTextLabel(generic_parameter* watched, bool transparent,
                                       uint32_t background_colour) = 0;
    // Window widgets bound to the parameter; none where the GUI does not provide them.
    virtual CVisualOb* CreatePlatformSlider(generic_parameter&) { return nullptr; }
    virtual CVisualOb* CreatePushButton(generic_parameter&) { return nullptr; }
    virtual CVisualOb* CreateNumericReadout(generic_parameter&, int /*width_chars*/) {
        return nullptr;
    }
};
