// The default widget of a parameter, built from the panel's own widgets for the shape the
// document model chooses for it: an edit field (with a browse button for a file name, with a
// spin button for a range), a drop-down list of its choices, a label that follows a value that
// cannot be edited, a skin button for a flag, a knob with a readout for a hosted plug-in's
// parameter, a text button that presses it. The GUI's view factory makes every parameter's
// default widget here. Every widget is bound to the parameter and owned by whatever adopts it.
// GUI thread.
#pragma once

class CVisualOb;
class generic_parameter;
struct DefaultControlChoice;

namespace vl::gui {

// None for the shape of no widget (MIDI, unknown data types).
CVisualOb* make_default_widget(generic_parameter& parameter, const DefaultControlChoice& shape);

}  // namespace vl::gui
