// The view factory through which document objects get the visuals this part of the panel GUI
// makes: panel groups, sub-panels, tabbed boxes and free-control frames in the panel view,
// wires in the structure view, and properties pages. Free controls of "Object Type" "Bitmap"
// and "Bitmap (Tinted)" get their skin-picture widget and "Button" a push button, bound to what
// the control binds; pattern sequencers get their fixed panel. Default widgets of parameters are
// other widgets' and are none here.
#pragma once

#include "document/document_view_factory.h"

class control_ob;

class LayoutViewFactory : public DocumentViewFactory {
public:
    void AddPropertiesPage(CDocOb& object, CVisualOb* paint_object) override;
    CVisualOb* CreateDefaultControl(generic_parameter&, const DefaultControlChoice&) override {
        return nullptr;
    }
    CVisualOb* CreateLayoutVisual(CDocOb& object, int view) override;
    CVisualOb* CreateSequencerPanel(CDocOb& sequencer, int kind) override;

    // The widget of a free control's "Object Type", bound; none for a type it does not make.
    static CVisualOb* MakeFreeControlWidget(control_ob& control);
    // Installs the factory, the free controls' widget maker and the tab boxes' text measure
    // (none removes them).
    static void Install(LayoutViewFactory* factory);
};
