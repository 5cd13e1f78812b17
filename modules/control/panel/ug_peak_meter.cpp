/*
 * Turns the LED unit into a meter by setting its switch at construction, before open picks the
 * routines.
 */
#include "modules/control/panel/ug_peak_meter.h"

ug_peak_meter::ug_peak_meter() {
    set_meter(true);
}

std::unique_ptr<ug_base> ug_peak_meter::create_instance() const {
    return std::make_unique<ug_peak_meter>();
}

void ug_peak_meter::describe_plugs(std::vector<InterfaceObject>& pins) {
    // Replaces the LED's pins: no threshold buffer is bound, and peak tracking reads none.
    pins.emplace_back(nullptr, "Signal in", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC,
                      "Input signal", &input_samples_);
    pins.emplace_back(&response_, "Response", DR_IN, DT_ENUM, "0", "Decibel, Linear", 0u, "");
}
