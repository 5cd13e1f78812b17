/*
 * Builds the unit and declares its plugs; the number of test points is the one plug given a member
 * as storage.
 */
#include "modules/control/logic/UFreqResp.h"

std::unique_ptr<ug_base> UFreqResp::create_instance() const {
    return std::make_unique<UFreqResp>();
}

void UFreqResp::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Signal in", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "");
    pins.emplace_back(nullptr, "Osc Freq", DR_OUT, DT_AUDIO, "", "", 0u, "");
    pins.emplace_back(nullptr, "Flt Freq", DR_OUT, DT_AUDIO, "", "", 0u, "");
    pins.emplace_back(&test_points_, "Number of test points", DR_PARAMETER, DT_DOUBLE, "20", "", 0u,
                      "");
}

// The base open() is not called either.
void UFreqResp::open() {}
