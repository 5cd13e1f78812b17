// The panel GUI's view factory: what document objects get when they ask the GUI for visuals,
// made by the GUI part each belongs to (module looks in gui/panel, layout objects, wires and
// properties pages in gui/containers, parameters' default widgets in gui/widgets). The editor
// installs it when it opens a panel; so does a test that shows a panel. GUI thread.
#pragma once

#include "document/document_view_factory.h"
#include "gui/containers/layout_view_factory.h"
#include "gui/panel/panel_visuals.h"

class GuiViewFactory final : public DocumentViewFactory {
public:
    // Installs the one factory of the GUI library for the document objects, together with the
    // free controls' widget maker and the tab boxes' text measure.
    static void Install();
    // Removes what Install installed, except another factory installed since.
    static void Uninstall();

    CVisualOb* CreateModuleVisual(CUG& module, int view) override;
    CVisualOb* CreatePlugLabel(CPlug2& plug) override;
    CVisualOb* CreateLayoutVisual(CDocOb& object, int view) override;
    CVisualOb* CreateSequencerPanel(CDocOb& sequencer, int kind) override;
    void AddPropertiesPage(CDocOb& object, CVisualOb* paint_object) override;
    int ViewKindOf(CVisualOb* visual) override;
    void AdoptItem(CVisualOb* parent, CVisualOb* item) override;
    CVisualOb* CreateTitleLabel(CUG& module, CVisualOb* parent, bool title_shown) override;
    CVisualOb* CreateBitmapControl(const std::string& image,
                                   std::unique_ptr<control_mapper_bmc> mapper, bool latching,
                                   uint32_t extra_flags) override;
    CVisualOb* CreateTextLabel(generic_parameter* watched, bool transparent,
                               uint32_t background_colour) override;
    CVisualOb* CreatePlatformSlider(generic_parameter& parameter) override;
    CVisualOb* CreatePushButton(generic_parameter& parameter) override;
    CVisualOb* CreateNumericReadout(generic_parameter& parameter, int width_chars) override;
    CVisualOb* CreateDefaultControl(generic_parameter& parameter,
                                    const DefaultControlChoice& shape) override;

private:
    PanelVisuals panels_;
    LayoutViewFactory layouts_;
};
