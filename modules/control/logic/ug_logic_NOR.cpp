/*
 * Gives 1 while no input is high, also without any inputs.
 */
#include "modules/control/logic/ug_logic_NOR.h"

std::unique_ptr<ug_base> ug_logic_NOR::create_instance() const {
    return std::make_unique<ug_logic_NOR>();
}

uint8_t ug_logic_NOR::gate_function() const {
    return high_input_count() == 0 ? 1 : 0;
}
