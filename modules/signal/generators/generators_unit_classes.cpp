#include "modules/signal/generators/generators_unit_classes.h"

#include "modules/signal/generators/ug_envelope_ms.h"
#include "modules/signal/generators/ug_oscillator_pd.h"
#include "modules/signal/generators/ug_test_tone.h"

std::span<const BuiltUnitClass> generators_unit_classes() {
    static constexpr BuiltUnitClass kClasses[] = {
        {"1 KHz Tone", 80, "ug_test_tone", &make_unit<ug_test_tone>},
        {"Phase Dist Osc", 87, "ug_oscillator_pd", &make_unit<ug_oscillator_pd>},
        // Its document object (the envelope editor) hands the units their segment tables
        // (env_segment_table_source).
        {"Multistage Env", 96, "ug_envelope_ms", &make_unit<ug_envelope_ms>},
    };
    return kClasses;
}
