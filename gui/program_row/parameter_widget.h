// The widget a panel makes for a parameter it names: the parameter's default widget from the
// installed view factory, or, on a panel without one, an edit field for its text or a drop-down
// list for its choices. GUI thread.
#pragma once

#include <string_view>

class CDocOb;
class CVisualOb;
class generic_parameter;

namespace vl::gui {

// The object's first parameter of that name, per-program or not; none when it has none.
generic_parameter* parameter_named(CDocOb& object, std::string_view name);

// A new widget bound to the parameter; the caller owns it.
CVisualOb* parameter_widget(generic_parameter& parameter);

}  // namespace vl::gui
