#include "modules/signal/soundfont/soundfont_unit_classes.h"

std::span<const BuiltUnitClass> soundfont_unit_classes() {
    return {};
}
