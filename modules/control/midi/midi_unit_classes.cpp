#include "modules/control/midi/midi_unit_classes.h"

std::span<const BuiltUnitClass> midi_unit_classes() {
    return {};
}
