// What the document model asks of the panel GUI: the visuals of modules, plugs, wires and panel
// layout objects, the items a module's panel look is made of, the properties page of an object
// and the default widget of a parameter. The GUI installs its factory when an editor opens;
// without one (headless runs, tests) document objects make no visuals and add no items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "document/default_control_choice.h"
#include "document/view_kinds.h"

class CDocOb;
class CPlug2;
class CUG;
class CVisualOb;
class control_mapper_bmc;
class generic_parameter;

// Every operation runs on the GUI thread. A visual it returns belongs to the caller; an
// operation a factory does not provide makes none.
class DocumentViewFactory {
public:
    virtual ~DocumentViewFactory() = default;

    // The installed factory, or none.
    static DocumentViewFactory* installed();
    // Installs a factory (none removes it); the caller keeps it alive while installed.
    static void install(DocumentViewFactory* factory);

    // Views of document objects.

    // The module's framed visual for a view (its items come from AddPanelVisuals when it opens).
    virtual CVisualOb* CreateModuleVisual(CUG&, int /*view*/) { return nullptr; }
    // The label of a plug in the structure view.
    virtual CVisualOb* CreatePlugLabel(CPlug2&) { return nullptr; }
    // The visual of an object that lays out a panel (panel group, sub-panel, tabbed box, free
    // control, control group) or of a wire, for the view.
    virtual CVisualOb* CreateLayoutVisual(CDocOb&, int /*view*/) { return nullptr; }
    // The fixed panel of a pattern sequencer, the drum layout for a non-zero kind.
    virtual CVisualOb* CreateSequencerPanel(CDocOb&, int /*kind*/) { return nullptr; }
    // Adds to the paint object, as an owned child, a scrolling frame holding the object's
    // properties page (the view of a window on a single object).
    virtual void AddPropertiesPage(CDocOb&, CVisualOb* /*paint_object*/) {}

    // The tree a module's items go into.

    // The view kind of the tree a visual belongs to.
    virtual int ViewKindOf(CVisualOb*) { return VIEW_PANEL; }
    // Puts an item under a visual (a module visual lays it out in a new row), which then owns
    // it.
    virtual void AdoptItem(CVisualOb* parent, CVisualOb* item) = 0;

    // Items of a module's panel look.

    // The label that shows the module's title and follows it, as the view of the visual it goes
    // under wants it; where the module hides its title on the panel, a blank label instead.
    virtual CVisualOb* CreateTitleLabel(CUG&, CVisualOb* /*parent*/, bool /*title_shown*/) {
        return nullptr;
    }
    // A knob, slider, button, LED or bar graph drawn from the skin picture of that name, which
    // owns the mapper; a latching button toggles on each click. The visual flags given are set
    // on it besides its own.
    virtual CVisualOb* CreateBitmapControl(const std::string& image,
                                           std::unique_ptr<control_mapper_bmc> mapper,
                                           bool latching, uint32_t extra_flags);
    // A one-line label showing the parameter's display text (none: an empty label).
    virtual CVisualOb* CreateTextLabel(generic_parameter* /*watched*/, bool /*transparent*/,
                                       uint32_t /*background_colour*/) {
        return nullptr;
    }
    // Window widgets bound to the parameter.
    virtual CVisualOb* CreatePlatformSlider(generic_parameter&) { return nullptr; }
    virtual CVisualOb* CreatePushButton(generic_parameter&) { return nullptr; }
    virtual CVisualOb* CreateNumericReadout(generic_parameter&, int /*width_chars*/) {
        return nullptr;
    }
    // A new widget bound to the parameter, of the kind the shape names.
    virtual CVisualOb* CreateDefaultControl(generic_parameter&, const DefaultControlChoice&) {
        return nullptr;
    }
};
