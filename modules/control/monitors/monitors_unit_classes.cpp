#include "modules/control/monitors/monitors_unit_classes.h"

std::span<const BuiltUnitClass> monitors_unit_classes() {
    return {};
}
