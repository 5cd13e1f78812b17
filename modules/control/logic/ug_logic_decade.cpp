/*
 * Supplies only the plugs of a fixed-size counter; the counting is inherited. Clock and Reset must
 * stay first, since the base counts 12 plugs less 2 as its ten steps.
 */
#include "modules/control/logic/ug_logic_decade.h"

#include <string>

std::unique_ptr<ug_base> ug_logic_decade::create_instance() const {
    return std::make_unique<ug_logic_decade>();
}

void ug_logic_decade::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Clock", DR_IN, DT_AUDIO, "", "", IO_AUDIO_INPUT_MARK, "");
    pins.emplace_back(nullptr, "Reset", DR_IN, DT_AUDIO, "", "", IO_AUDIO_INPUT_MARK, "");
    for (int bit = 0; bit < kSteps; ++bit) {
        pins.emplace_back(nullptr, "B" + std::to_string(bit), DR_OUT, DT_AUDIO, "", "", 0u, "");
    }
}
