// The panel GUI's side of the modules' panel looks: module frames, title labels, text labels and
// bitmap controls and window widgets (slider, push button, numeric readout) made for the document
// objects that ask for them through the GUI's view factory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CPlug2;
class CUG;
class CVisualOb;
class control_mapper_bmc;
class generic_parameter;

class PanelVisuals {
public:
    CVisualOb* CreateModuleVisual(CUG& module, int view);
    int ViewKindOf(CVisualOb* visual);
    CVisualOb* CreatePlugLabel(CPlug2& plug);
    void AdoptItem(CVisualOb* parent, CVisualOb* item);
    // On the panel transparent and centred; in the structure view in "module_title".
    CVisualOb* CreateTitleLabel(CUG& module, CVisualOb* parent, bool title_shown);
    CVisualOb* CreateBitmapControl(const std::string& image,
                                   std::unique_ptr<control_mapper_bmc> mapper, bool latching,
                                   uint32_t extra_flags);
    CVisualOb* CreateTextLabel(generic_parameter* watched, bool transparent,
                               uint32_t background_colour);
    CVisualOb* CreatePlatformSlider(generic_parameter& parameter);
    // Without a caption.
    CVisualOb* CreatePushButton(generic_parameter& parameter);
    // A number field of that width.
    CVisualOb* CreateNumericReadout(generic_parameter& parameter, int width_chars);
};
