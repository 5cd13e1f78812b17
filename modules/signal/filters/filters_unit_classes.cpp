#include "modules/signal/filters/filters_unit_classes.h"

std::span<const BuiltUnitClass> filters_unit_classes() {
    return {};
}
