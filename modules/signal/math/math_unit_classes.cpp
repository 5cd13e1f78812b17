/*
 * Lists the unit classes of this module in one constant table and hands out a view of it. Each row
 * ties a unit's name and number to the class that implements it and to the make_unit instance for
 * that class. The rows need the class declarations, so a new unit takes an include above as well
 * as a row below.
 */
#include "modules/signal/math/math_unit_classes.h"

#include "modules/signal/math/ug_clipper.h"
#include "modules/signal/math/ug_combobox.h"
#include "modules/signal/math/ug_comparator.h"
#include "modules/signal/math/ug_cross_fade.h"
#include "modules/signal/math/ug_denormal_detect.h"
#include "modules/signal/math/ug_denormal_stop.h"
#include "modules/signal/math/ug_inverter.h"
#include "modules/signal/math/ug_math_ceil.h"
#include "modules/signal/math/ug_math_div.h"
#include "modules/signal/math/ug_math_floor.h"
#include "modules/signal/math/ug_math_mult.h"
#include "modules/signal/math/ug_math_sub.h"
#include "modules/signal/math/ug_monostable.h"
#include "modules/signal/math/ug_multiplier.h"
#include "modules/signal/math/ug_pan.h"
#include "modules/signal/math/ug_peak_det.h"
#include "modules/signal/math/ug_quantiser.h"
#include "modules/signal/math/ug_rectifier.h"
#include "modules/signal/math/ug_sample_hold.h"
#include "modules/signal/math/ug_vca.h"

namespace {

// Names and numbers are unique here, but classes are not: ug_multiplier serves two rows and
// ug_inverter seven, so a class name alone does not pick out a row. For ug_clipper and ug_combobox
// the third field is the same text their unit_class_name returns; keep the two alike when
// renaming.
constexpr BuiltUnitClass kClasses[] = {
    {"Level Adj", 11, "ug_multiplier", &make_unit<ug_multiplier>},
    {"Ring Modulator", 61, "ug_multiplier", &make_unit<ug_multiplier>},
    {"Multiply", 106, "ug_math_mult", &make_unit<ug_math_mult>},
    {"Divide", 107, "ug_math_div", &make_unit<ug_math_div>},
    {"Subtract", 108, "ug_math_sub", &make_unit<ug_math_sub>},
    {"Quantiser", 103, "ug_quantiser", &make_unit<ug_quantiser>},

    {"Inverter", 26, "ug_inverter", &make_unit<ug_inverter>},
    {"Phaser", 66, "ug_inverter", &make_unit<ug_inverter>},
    {"UConverter_SB", 69, "ug_inverter", &make_unit<ug_inverter>},
    {"UConverter_BS", 70, "ug_inverter", &make_unit<ug_inverter>},
    {"UConverter_SB_Midi", 72, "ug_inverter", &make_unit<ug_inverter>},
    {"UConverter_BS_Midi", 73, "ug_inverter", &make_unit<ug_inverter>},
    {"Tester", 75, "ug_inverter", &make_unit<ug_inverter>},
    {"Rectifier", 51, "ug_rectifier", &make_unit<ug_rectifier>},
    {"Ceil", 112, "ug_math_ceil", &make_unit<ug_math_ceil>},
    {"Floor", 111, "ug_math_floor", &make_unit<ug_math_floor>},
    {"Denormal Cleaner", 104, "ug_denormal_stop", &make_unit<ug_denormal_stop>},
    {"Denormal Detector", 105, "ug_denormal_detect", &make_unit<ug_denormal_detect>},

    {"Clipper", 19, "ug_clipper", &make_unit<ug_clipper>},
    {"Comparator", 98, "ug_comparator", &make_unit<ug_comparator>},
    // Its document side hands it its list bounds and per-program values when it makes it.
    {"List Entry", 7, "ug_combobox", &make_unit<ug_combobox>},

    {"Peak Follower", 41, "ug_peak_det", &make_unit<ug_peak_det>},
    {"Sample and Hold", 65, "ug_sample_hold", &make_unit<ug_sample_hold>},
    {"Monostable", 89, "ug_monostable", &make_unit<ug_monostable>},
    {"VCA", 13, "ug_vca", &make_unit<ug_vca>},
    {"X-Mix", 36, "ug_cross_fade", &make_unit<ug_cross_fade>},
    {"Pan", 37, "ug_pan", &make_unit<ug_pan>},
};

}  // namespace

// The span points into the constant array, which lives as long as the program, so callers may keep
// it and nothing is copied. Its length comes from the array, so an added row needs no change here.
std::span<const BuiltUnitClass> math_unit_classes() {
    return kClasses;
}
