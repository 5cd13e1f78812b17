// The panel GUI's side of the modules' panel looks: module frames, title labels, text labels and
// bitmap controls and window widgets (slider, push button, numeric readout) made for the document
// objects that ask for them. Installed while an editor shows a panel.
#pragma once

#include "document/panel_visual_factory.h"

class PanelVisuals : public PanelVisualFactory {
public:
    // The one factory of the GUI library, installed for the document objects.
    static void Install();
    static void Uninstall();

    CVisualOb* CreateModuleVisual(CUG& module, int view) override;
    int ViewKindOf(CVisualOb* visual) override;
    CVisualOb* CreatePlugLabel(CPlug2& plug) override;
    void AdoptItem(CVisualOb* parent, CVisualOb* item) override;
    // On the panel transparent and centred; in the structure view in "module_title".
    CVisualOb* CreateTitleLabel(CUG& module, CVisualOb* parent, bool title_shown) override;
    CVisualOb* CreateBitmapControl(const std::string& image,
                                   std::unique_ptr<control_mapper_bmc> mapper, bool latching,
                                   uint32_t extra_flags) override;
    CVisualOb* CreateTextLabel(generic_parameter* watched, bool transparent,
                               uint32_t background_colour) override;
    CVisualOb* CreatePlatformSlider(generic_parameter& parameter) override;
    // Without a caption.
    CVisualOb* CreatePushButton(generic_parameter& parameter) override;
    // A number field of that width.
    CVisualOb* CreateNumericReadout(generic_parameter& parameter, int width_chars) override;
};
