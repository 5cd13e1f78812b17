/*
 * Gives 1 when no input is low; without inputs 0 equals 0, so also 1.
 */
#include "modules/control/logic/ug_logic_AND.h"

std::unique_ptr<ug_base> ug_logic_AND::create_instance() const {
    return std::make_unique<ug_logic_AND>();
}

uint8_t ug_logic_AND::gate_function() const {
    return high_input_count() == input_count() ? 1 : 0;
}
