/*
 * Gives 1 from the first high input on; 0 without inputs.
 */
#include "modules/control/logic/ug_logic_OR.h"

std::unique_ptr<ug_base> ug_logic_OR::create_instance() const {
    return std::make_unique<ug_logic_OR>();
}

uint8_t ug_logic_OR::gate_function() const {
    return high_input_count() > 0 ? 1 : 0;
}
