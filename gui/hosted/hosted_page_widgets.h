// The widgets of a hosted plug-in's parameter page: the properties pages' own set, with the knob
// and readout for the plug-in's parameters where the view factory makes no default widget for
// them. GUI thread only.
#pragma once

#include "gui/structure/page_widgets.h"

class HostedPageWidgets : public PropertyPageWidgets {
public:
    CVisualOb* ValueWidget(generic_parameter& parameter) override;

    static HostedPageWidgets& instance();
};
