#include "modules/signal/delays/delays_unit_classes.h"

std::span<const BuiltUnitClass> delays_unit_classes() {
    return {};
}
