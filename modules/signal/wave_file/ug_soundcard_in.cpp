#include "modules/signal/wave_file/ug_soundcard_in.h"

#include <string>

std::unique_ptr<ug_base> ug_soundcard_in::create_instance() const {
    return std::make_unique<ug_soundcard_in>();
}

void ug_soundcard_in::describe_plugs(std::vector<InterfaceObject>& pins) {
    for (int i = 0; i < kChannelCount; ++i) {
        pins.emplace_back(nullptr, std::to_string(i + 1), DR_OUT, DT_AUDIO, "", "", 0u, "",
                          &channels_[i]);
    }
}

void ug_soundcard_in::open() {
    // The outputs hold the silence their buffers start with and never announce a change.
    ug_base::open();
    // Nothing to compute without a device: the unit leaves the active list at its first block.
    set_process_routine(&ug_base::process_idle);
}
