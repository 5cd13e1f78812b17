// What the document model asks of the panel GUI: the properties page of an object and the
// default widget of a parameter. The GUI installs its factory once at start-up; without one
// (headless runs, tests) document objects make no visuals.
#pragma once

#include "document/default_control_choice.h"

class CDocOb;
class CVisualOb;
class generic_parameter;

class DocumentViewFactory {
public:
    virtual ~DocumentViewFactory() = default;

    // The installed factory, or none. GUI thread only.
    static DocumentViewFactory* installed();
    // Installs a factory (none removes it); the caller keeps it alive while installed.
    static void install(DocumentViewFactory* factory);

    // Adds to the paint object, as an owned child, a scrolling frame holding the object's
    // properties page (the view of a window on a single object).
    virtual void AddPropertiesPage(CDocOb& object, CVisualOb* paint_object) = 0;
    // A new widget bound to the parameter, of the kind the shape names; the caller owns it.
    virtual CVisualOb* CreateDefaultControl(generic_parameter& parameter,
                                            const DefaultControlChoice& shape) = 0;
    // The visual of an object that lays out a panel (panel group, sub-panel, tabbed box, free
    // control, control group) or of a wire, for the view; none by default. The caller owns it.
    virtual CVisualOb* CreateLayoutVisual(CDocOb&, int /*view*/) { return nullptr; }
    // The fixed panel of a pattern sequencer, the drum layout for a non-zero kind; the caller
    // owns it. None from a factory without one.
    virtual CVisualOb* CreateSequencerPanel(CDocOb&, int) { return nullptr; }
};
