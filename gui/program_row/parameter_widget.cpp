/*
 * Walks an object's parameters in iterator order and returns the first whose name matches exactly,
 * case included; an object without an iterator counts as having none.
 */
#include "gui/program_row/parameter_widget.h"

#include <memory>

#include "document/doc_ob.h"
#include "document/generic_parameter.h"

namespace vl::gui {

generic_parameter* parameter_named(CDocOb& object, std::string_view name) {
    std::unique_ptr<GenericIterator<generic_parameter>> it = object.CreateParameterIterator();
    if (!it)
        return nullptr;
    for (it->first(); !it->is_done(); it->next())
        if (generic_parameter* parameter = it->current(); parameter->get_name() == name)
            return parameter;
    return nullptr;
}

}  // namespace vl::gui
