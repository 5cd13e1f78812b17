/*
 * Asks the object for a fresh iterator and stops at the first parameter that matches both name and
 * flag.
 */
#include "document/has_parameters.h"

#include "document/generic_parameter.h"

generic_parameter* HasParameters::FindParameter(std::string_view name, bool per_program) {
    const std::unique_ptr<GenericIterator<generic_parameter>> it = CreateParameterIterator();
    if (!it)
        return nullptr;
    for (it->first(); !it->is_done(); it->next()) {
        generic_parameter* parameter = it->current();
        // A null item is skipped; it does not end the search.
        if (parameter != nullptr && parameter->get_name() == name &&
            parameter->is_per_program() == per_program) {
            return parameter;
        }
    }
    return nullptr;
}
