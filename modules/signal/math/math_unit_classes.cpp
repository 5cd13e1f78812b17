#include "modules/signal/math/math_unit_classes.h"

std::span<const BuiltUnitClass> math_unit_classes() {
    return {};
}
