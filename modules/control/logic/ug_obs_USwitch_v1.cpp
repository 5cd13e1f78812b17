/*
 * Rebuilds the plugs of an old one-to-four switch without any routing between them.
 */
#include "modules/control/logic/ug_obs_USwitch_v1.h"

#include <string>

std::unique_ptr<ug_base> ug_obs_USwitch_v1::create_instance() const {
    return std::make_unique<ug_obs_USwitch_v1>();
}

void ug_obs_USwitch_v1::describe_plugs(std::vector<InterfaceObject>& pins) {
    // The choice is stored in the base's channel_, which merely serves as a spare 16-bit target.
    pins.emplace_back(&channel_, "Choice", DR_IN, DT_ENUM, "0", "1,2,3,4", IO_AUDIO_INPUT_MARK, "");
    pins.emplace_back(nullptr, "Input", DR_IN, DT_AUDIO, "", "", IO_NOT_POLYPHONIC, "");
    for (int i = 1; i <= 4; ++i) {
        pins.emplace_back(nullptr, "Output " + std::to_string(i), DR_OUT, DT_AUDIO, "", "", 0u, "");
    }
}
