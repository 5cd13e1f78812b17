// The widgets a properties page puts in its cells: labels, the help button, the editable name of
// a parameter and its controller and NRPN assignments. The page asks an interface for them so
// the panel's own widgets (edit fields, lists, spin buttons) can serve; the plain set here shows
// each as a line of text, and the help button as a push button that asks for the module's help.
#pragma once

#include <string>

#include "platform/ui/colour.h"

class CDocOb;
class CVisualOb;
class generic_parameter;

class PropertyPageWidgets {
public:
    // Label styles, as the panel's text labels take them.
    static constexpr int32_t kOpaque = 0;
    static constexpr int32_t kTransparent = 1;

    virtual ~PropertyPageWidgets() = default;
    virtual CVisualOb* Label(const std::string& text, int32_t style, vl::ui::ColourRef colour);
    virtual CVisualOb* HelpButton(CDocOb& object);
    // The parameter's default widget; none when it has none.
    virtual CVisualOb* ValueWidget(generic_parameter& parameter);
    // The parameter's name: editable where the parameter lets it be renamed.
    virtual CVisualOb* NameWidget(generic_parameter& parameter);
    // The MIDI controller it is assigned to, from the controller list.
    virtual CVisualOb* ControllerWidget(generic_parameter& parameter);
    virtual CVisualOb* NrpnWidget(generic_parameter& parameter);

    // The set the pages use when they are given none.
    static PropertyPageWidgets& plain();
};
