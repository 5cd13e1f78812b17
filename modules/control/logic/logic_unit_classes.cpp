#include "modules/control/logic/logic_unit_classes.h"

std::span<const BuiltUnitClass> logic_unit_classes() {
    return {};
}
