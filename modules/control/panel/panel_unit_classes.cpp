#include "modules/control/panel/panel_unit_classes.h"

std::span<const BuiltUnitClass> panel_unit_classes() {
    return {};
}
