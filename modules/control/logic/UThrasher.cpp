/*
 * Declares the plugs and, on opening, picks a step time shortly after the current clock.
 */
#include "modules/control/logic/UThrasher.h"

#include <ctime>

std::unique_ptr<ug_base> UThrasher::create_instance() const {
    return std::make_unique<UThrasher>();
}

void UThrasher::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Signal in", DR_IN, DT_AUDIO, "0", "", IO_AUDIO_INPUT_MARK, "");
    pins.emplace_back(nullptr, "Freq", DR_OUT, DT_AUDIO, "", "", IO_AUDIO_INPUT_MARK, "");
    pins.emplace_back(nullptr, "Resonance", DR_OUT, DT_AUDIO, "", "", IO_AUDIO_INPUT_MARK, "");
    pins.emplace_back(&test_points_, "Number of test points", DR_PARAMETER, DT_DOUBLE, "20", "", 0u,
                      "");
}

void UThrasher::open() {
    ug_base::open();
    // Time in whole seconds: units opened within the same second draw the same offset.
    random_.seed(static_cast<uint32_t>(std::time(nullptr)));
    // The mask leaves 0 to 15: clock 1000 and a draw of 37 give 1005.
    next_step_ = static_cast<uint32_t>(clock()) + static_cast<uint32_t>(random_.next() & 0xF);
}
