// How a panel finds a parameter it names among an object's parameters; the widget it shows for
// one is the parameter's default widget (`generic_parameter::create_default_control`). GUI
// thread.
#pragma once

#include <string_view>

class CDocOb;
class generic_parameter;

namespace vl::gui {

// The object's first parameter of that name, per-program or not; none when it has none.
generic_parameter* parameter_named(CDocOb& object, std::string_view name);

}  // namespace vl::gui
