// The choice menu of a parameter (the program list, a choice plug): one entry per entry of its
// choice list, entry n with the id 34927 + n, shown at a point of the visual that asks and with
// that visual as the command's target.
#pragma once

#include "gui/visual/visual_ob.h"

class generic_parameter;

namespace vl::gui {

inline constexpr int kFirstChoiceCommand = 34927;
// The root routes choice commands up to 35127.
inline constexpr int kLastChoiceCommand = 35127;

// Entries 0 to the parameter's maximum, the last one included (a list of 128 programs offers
// all 128), and never past the ids the root routes.
CMenu build_choice_menu(generic_parameter& parameter);
// Opens it on the visual's window at the point (the visual's own coordinates).
void show_choice_menu(CVisualOb& target, CVisualOb::Point point, generic_parameter& parameter);

}  // namespace vl::gui
