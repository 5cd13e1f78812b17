/*
 * Compares the counts: two of three inputs high gives 2 < 3, so 1.
 */
#include "modules/control/logic/ug_logic_NAND.h"

std::unique_ptr<ug_base> ug_logic_NAND::create_instance() const {
    return std::make_unique<ug_logic_NAND>();
}

uint8_t ug_logic_NAND::gate_function() const {
    return high_input_count() < input_count() ? 1 : 0;
}
