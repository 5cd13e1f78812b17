/*
 * Exactly one high input gives 1; three give 0, unlike a parity gate.
 */
#include "modules/control/logic/ug_logic_XOR.h"

std::unique_ptr<ug_base> ug_logic_XOR::create_instance() const {
    return std::make_unique<ug_logic_XOR>();
}

uint8_t ug_logic_XOR::gate_function() const {
    return high_input_count() == 1 ? 1 : 0;
}
