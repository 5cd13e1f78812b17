/*
 * Lists the signal filters and the wave shaper as constant rows, each pairing a type name and a
 * module number with a class name and the make_unit factory for that class. A class may stand
 * behind several rows: the wave shaper answers to two names and the biquad to three, and those
 * rows differ only in name and number. One function hands the whole table out as a view.
 */
#include "modules/signal/filters/filters_unit_classes.h"

#include "modules/signal/filters/ug_filter_1pole.h"
#include "modules/signal/filters/ug_filter_1pole_hp.h"
#include "modules/signal/filters/ug_filter_allpass.h"
#include "modules/signal/filters/ug_filter_biquad.h"
#include "modules/signal/filters/ug_filter_eq_parametric.h"
#include "modules/signal/filters/ug_filter_sv.h"
#include "modules/signal/filters/ug_wave_shaper.h"

namespace {

// The wave shaper's curve comes from its document module, which writes the table through
// wave_shape_curve_source.
constexpr BuiltUnitClass kClasses[] = {
    {"SV Filter", 12, "ug_filter_sv", &make_unit<ug_filter_sv>},
    {"WaveShaper", 47, "ug_wave_shaper", &make_unit<ug_wave_shaper>},
    {"All Pass", 67, "ug_filter_allpass", &make_unit<ug_filter_allpass>},
    {"WaveShaper2", 76, "ug_wave_shaper", &make_unit<ug_wave_shaper>},
    {"Parametric EQ", 109, "ug_filter_eq_parametric", &make_unit<ug_filter_eq_parametric>},
    {ug_filter_biquad::kObsoleteType2Name, ug_filter_biquad::kObsoleteType2ModuleId,
     "ug_filter_biquad", &make_unit<ug_filter_biquad>},
    {ug_filter_biquad::kObsoleteTypeName, ug_filter_biquad::kObsoleteModuleId, "ug_filter_biquad",
     &make_unit<ug_filter_biquad>},
    {ug_filter_biquad::kTypeName, ug_filter_biquad::kModuleId, "ug_filter_biquad",
     &make_unit<ug_filter_biquad>},
    {ug_filter_1pole::kTypeName, ug_filter_1pole::kModuleId, "ug_filter_1pole",
     &make_unit<ug_filter_1pole>},
    {ug_filter_1pole_hp::kTypeName, ug_filter_1pole_hp::kModuleId, "ug_filter_1pole_hp",
     &make_unit<ug_filter_1pole_hp>},
};

}  // namespace

// The span views an array of static storage, so it stays valid for the whole run and nobody has to
// free it.
std::span<const BuiltUnitClass> filters_unit_classes() {
    return kClasses;
}
