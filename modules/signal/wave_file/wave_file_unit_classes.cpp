#include "modules/signal/wave_file/wave_file_unit_classes.h"

std::span<const BuiltUnitClass> wave_file_unit_classes() {
    return {};
}
