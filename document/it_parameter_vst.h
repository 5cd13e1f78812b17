// The parameters of a hosted plug-in module, in slot order, skipping empty slots.
#pragma once

#include "document/generic_parameter.h"
#include "document/it_filtered_range.h"

template <class Range>
using it_parameter_vst =
    it_filtered_range<generic_parameter, Range, PickPresent<generic_parameter>>;
