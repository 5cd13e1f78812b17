/*
 * Chooses a parameter's value widget in two steps, the inherited set first and the knob second.
 */
#include "gui/hosted/hosted_page_widgets.h"

#include "document/generic_parameter.h"
#include "engine/plug_types.h"
#include "gui/hosted/hosted_parameter_knob.h"

CVisualOb* HostedPageWidgets::ValueWidget(generic_parameter& parameter) {
    if (CVisualOb* made = PropertyPageWidgets::ValueWidget(parameter))
        return made;
    if (parameter.datatype() == DT_HOSTED_NORMALISED)
        return new HostedParameterKnob(parameter);
    // Null tells the caller that neither step has a widget for this datatype.
    return nullptr;
}

HostedPageWidgets& HostedPageWidgets::instance() {
    static HostedPageWidgets widgets;
    return widgets;
}
