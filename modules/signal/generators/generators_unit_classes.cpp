#include "modules/signal/generators/generators_unit_classes.h"

std::span<const BuiltUnitClass> generators_unit_classes() {
    return {};
}
