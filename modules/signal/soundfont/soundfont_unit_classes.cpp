/*
 * Builds a constant table that ties rows of the module table to the unit classes and their
 * factories, and hands it out as a span.
 */
#include "modules/signal/soundfont/soundfont_unit_classes.h"

#include "modules/signal/soundfont/ug_osc_sf.h"
#include "modules/signal/soundfont/ug_sample_player.h"
#include "modules/signal/soundfont/ug_sample_player2.h"

namespace {

constexpr BuiltUnitClass kClasses[] = {
    {"Sample Player obsolete", 27, "ug_sample_player", &make_unit<ug_sample_player>},
    // Both play what their editor object's bank holds (editor/soundfont).
    {"Soundfont Player", 86, "ug_sample_player2", &make_unit<ug_sample_player2>},
    {"Soundfont Oscillator", 114, "ug_osc_sf", &make_unit<ug_osc_sf>},
};

}  // namespace

std::span<const BuiltUnitClass> soundfont_unit_classes() {
    // The span stays valid after the return because the table has static storage.
    return kClasses;
}
