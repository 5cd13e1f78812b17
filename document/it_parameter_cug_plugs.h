// Which plugs of a module count as its parameters, for the module's plug iterator: inputs,
// stored-parameter plugs, and outputs whose pin renames them (their name can be edited).
// Plain outputs and container boundary plugs are skipped.
//
// A module walks its plug list with it_filtered_range<generic_parameter, PlugList, Pick>, where
// Pick answers the plug as a parameter when plug_counts_as_parameter holds for its direction
// and its pin's flags, and none otherwise.
#pragma once

#include <cstdint>

#include "engine/plug_types.h"

inline bool plug_counts_as_parameter(int direction, uint32_t pin_flags) {
    return direction == DR_IN || direction == DR_PARAMETER ||
           (direction == DR_OUT && (pin_flags & IO_RENAME) != 0);
}
