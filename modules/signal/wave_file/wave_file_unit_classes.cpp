/*
 * Publishes the wave and sound card units as one constant table, so that code which builds units
 * can find a class and its make_unit function without including the unit headers.
 */
#include "modules/signal/wave_file/wave_file_unit_classes.h"

#include "modules/signal/wave_file/ug_soundcard_in.h"
#include "modules/signal/wave_file/ug_soundcard_out.h"
#include "modules/signal/wave_file/ug_wave_in.h"
#include "modules/signal/wave_file/ug_wave_out.h"
#include "modules/signal/wave_file/ug_wave_player.h"
#include "modules/signal/wave_file/ug_wave_recorder.h"

namespace {

// Names and ids come from the classes themselves, but the quoted class name is typed by hand and
// has to be kept in step.
constexpr BuiltUnitClass kClasses[] = {
    {ug_wave_out::kTypeName, ug_wave_out::kModuleId, "ug_wave_out", &make_unit<ug_wave_out>},
    {ug_wave_in::kTypeName, ug_wave_in::kModuleId, "ug_wave_in", &make_unit<ug_wave_in>},
    {ug_soundcard_out::kTypeName, ug_soundcard_out::kModuleId, "ug_soundcard_out",
     &make_unit<ug_soundcard_out>},
    {ug_soundcard_in::kTypeName, ug_soundcard_in::kModuleId, "ug_soundcard_in",
     &make_unit<ug_soundcard_in>},
    {ug_wave_player::kTypeName, ug_wave_player::kModuleId, "ug_wave_player",
     &make_unit<ug_wave_player>},
    {ug_wave_recorder::kTypeName, ug_wave_recorder::kModuleId, "ug_wave_recorder",
     &make_unit<ug_wave_recorder>},
};

}  // namespace

std::span<const BuiltUnitClass> wave_file_unit_classes() {
    return kClasses;
}
