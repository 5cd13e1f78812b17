// The children of a container that are parameters (its panel controls), in child order: the
// parameters a container publishes.
#pragma once

#include "document/generic_parameter.h"
#include "document/it_filtered_range.h"

template <class Range>
using it_parameter_container =
    it_filtered_range<generic_parameter, Range, PickKindOf<generic_parameter>>;
