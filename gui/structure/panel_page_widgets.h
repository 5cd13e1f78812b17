// The properties page's cells from the panel's own widgets: text labels, a "Help..." push
// button, and the default widget of a parameter, or of the ParamMsgMap through which a row shows
// one of its properties (the installed view factory's widget). So the name is an edit field where
// the parameter may be renamed, the controller a drop-down list of the controller list and the NRPN
// an edit field with a spin button; what they write goes to the parameter at once and comes back
// through its notifications. GUI thread.
#pragma once

#include "gui/structure/page_widgets.h"

class PanelPageWidgets : public PropertyPageWidgets {
public:
    CVisualOb* Label(const std::string& text, int32_t style, vl::ui::ColourRef colour) override;
    CVisualOb* HelpButton(CDocOb& object) override;
    CVisualOb* NameWidget(ParamMsgMap& name) override;
    CVisualOb* ControllerWidget(ParamMsgMap& controller) override;
    CVisualOb* NrpnWidget(ParamMsgMap& nrpn) override;

    // The set the editor's pages use.
    static PanelPageWidgets& instance();
};
