/*
 * Lists the module types of this folder that can be built, each row tying a type name and module
 * id to a unit class name and the function that makes the unit.
 */
#include "modules/signal/generators/generators_unit_classes.h"

#include "modules/signal/generators/ug_8_stage.h"
#include "modules/signal/generators/ug_adsr.h"
#include "modules/signal/generators/ug_envelope_ms.h"
#include "modules/signal/generators/ug_oscillator2.h"
#include "modules/signal/generators/ug_oscillator_pd.h"
#include "modules/signal/generators/ug_test_tone.h"

std::span<const BuiltUnitClass> generators_unit_classes() {
    // Static storage keeps the rows alive after the return, since the caller gets only a span over
    // them. Ids 0, 10 and 88 share one unit class.
    static constexpr BuiltUnitClass kClasses[] = {
        {"1 KHz Tone", 80, "ug_test_tone", &make_unit<ug_test_tone>},
        {"Phase Dist Osc", 87, "ug_oscillator_pd", &make_unit<ug_oscillator_pd>},
        // Its document object (the envelope editor) hands the units their segment tables
        // (env_segment_table_source).
        {"Multistage Env", 96, "ug_envelope_ms", &make_unit<ug_envelope_ms>},
        {"Oscillator", 0, "ug_oscillator2", &make_unit<ug_oscillator2>},
        {ug_adsr::kTypeName, ug_adsr::kModuleId, "ug_adsr", &make_unit<ug_adsr>},
        {"SAMPLE Adder", 10, "ug_oscillator2", &make_unit<ug_oscillator2>},
        {ug_8_stage::kTypeName, ug_8_stage::kModuleId, "ug_8_stage", &make_unit<ug_8_stage>},
        {"New Osc", 88, "ug_oscillator2", &make_unit<ug_oscillator2>},
    };
    return kClasses;
}
