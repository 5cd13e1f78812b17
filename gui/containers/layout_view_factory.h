// The visuals document objects get from this part of the panel GUI, through the GUI's view
// factory: panel groups, sub-panels, tabbed boxes and free-control frames in the panel view,
// wires in the structure view, and properties pages. Free controls of "Object Type" "Bitmap"
// and "Bitmap (Tinted)" get their skin-picture widget and "Button" a push button, bound to what
// the control binds; pattern sequencers get their fixed panel.
#pragma once

class CDocOb;
class CVisualOb;
class control_ob;

class LayoutViewFactory {
public:
    void AddPropertiesPage(CDocOb& object, CVisualOb* paint_object);
    CVisualOb* CreateLayoutVisual(CDocOb& object, int view);
    CVisualOb* CreateSequencerPanel(CDocOb& sequencer, int kind);

    // The widget of a free control's "Object Type", bound; none for a type it does not make.
    static CVisualOb* MakeFreeControlWidget(control_ob& control);
    // Installs the free controls' widget maker and the tab boxes' text measure, or removes them.
    static void InstallHooks(bool installed);
};
