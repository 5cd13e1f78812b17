// The interface through which any document object lists its parameters and finds one by name.
// The order of the iteration is part of the behaviour: a module lists its plugs first, then its
// own parameter list; a container then the parameters it publishes.
#pragma once

#include <memory>
#include <string_view>

#include "document/iterator.h"

class generic_parameter;

class HasParameters {
public:
    // Slot order: destructor, CreateParameterIterator.
    virtual ~HasParameters() = default;
    // A new iterator over the object's parameters; the caller owns it.
    virtual std::unique_ptr<GenericIterator<generic_parameter>> CreateParameterIterator() = 0;

    // The first parameter in iteration order whose name equals the text byte for byte (case
    // counts) and whose is_per_program answer equals the flag; none when nothing matches.
    generic_parameter* FindParameter(std::string_view name, bool per_program = false);
};
