/*
 * Provides the fixed table that links each panel module's name and number to the name of its unit
 * class and the function that makes the unit. Callers get a view of the table, not a copy. One
 * unit class may serve several modules, so the module number tells rows apart where names repeat:
 * "LED Indicator" stands under 45 and 49, both made as ug_led.
 */
#include "modules/control/panel/panel_unit_classes.h"

#include "modules/control/panel/ug_freq_anal.h"
#include "modules/control/panel/ug_led.h"
#include "modules/control/panel/ug_patch_sel.h"
#include "modules/control/panel/ug_peak_meter.h"
#include "modules/control/panel/ug_scope.h"
#include "modules/control/panel/ug_slider.h"
#include "modules/control/panel/ug_step_sequencer.h"
#include "modules/control/panel/ug_text_entry.h"
#include "modules/control/panel/ug_volt_meter.h"

std::span<const BuiltUnitClass> panel_unit_classes() {
    // Static storage is required here: the returned span points into this array, and a local one
    // would be gone after the return.
    static constexpr BuiltUnitClass kClasses[] = {
        // Their per-program values come from their panel controls.
        {"Slider", 5, "ug_slider", &make_unit<ug_slider>},
        {"Text Entry", 6, "ug_text_entry", &make_unit<ug_text_entry>},
        {"Patch Select", 15, "ug_patch_sel", &make_unit<ug_patch_sel>},
        // The bars of these come from sequencer documents this program does not have yet:
        // until then they are not run.
        {"Step Sequencer", 44, "ug_step_sequencer", &make_unit<ug_step_sequencer>, true},
        {"LED Indicator", 45, "ug_led", &make_unit<ug_led>},
        {"Drum Sequencer", 46, "ug_step_sequencer", &make_unit<ug_step_sequencer>, true},
        {"LED Indicator", 49, "ug_led", &make_unit<ug_led>},
        {"Peak Meter", 60, "ug_peak_meter", &make_unit<ug_peak_meter>},
        {"Scope", 63, "ug_scope", &make_unit<ug_scope>},
        {"Freq Analyser", 68, "ug_freq_anal", &make_unit<ug_freq_anal>},
        {"Volt Meter", 100, "ug_volt_meter", &make_unit<ug_volt_meter>},
    };
    return kClasses;
}
