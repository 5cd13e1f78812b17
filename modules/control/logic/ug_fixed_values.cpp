/*
 * Declares a single output plug and leaves the unit on the idle routine, so it does no processing
 * itself.
 */
#include "modules/control/logic/ug_fixed_values.h"

std::unique_ptr<ug_base> ug_fixed_values::create_instance() const {
    return std::make_unique<ug_fixed_values>();
}

void ug_fixed_values::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Spare Value", DR_OUT, DT_AUDIO, "0", "",
                      IO_RENAME | IO_AUTODUPLICATE | IO_OUTPUT_VALUE | IO_DYNAMIC,
                      "Pre-Set Voltage");
}

void ug_fixed_values::open() {
    ug_base::open();
    // Set after the base open(), so that this choice stands.
    set_process_routine(&ug_base::process_idle);
}
