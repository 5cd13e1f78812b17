#include "modules/signal/wave_file/ug_soundcard_out.h"

#include <string>

ug_soundcard_out::ug_soundcard_out() {
    set_flag(UGF_POLYPHONY_WALL, true);
}

std::unique_ptr<ug_base> ug_soundcard_out::create_instance() const {
    return std::make_unique<ug_soundcard_out>();
}

void ug_soundcard_out::describe_plugs(std::vector<InterfaceObject>& pins) {
    for (int i = 0; i < kChannelCount; ++i) {
        pins.emplace_back(nullptr, std::to_string(i + 1), DR_IN, DT_AUDIO, "", "",
                          IO_NOT_POLYPHONIC, "");
    }
}

void ug_soundcard_out::open() {
    ug_base::open();
    // Nothing to compute without a device: the unit leaves the active list at its first block
    // (a state change on an input still wakes it, to no effect).
    set_process_routine(&ug_base::process_idle);
}
