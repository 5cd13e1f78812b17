/*
 * Creates Wave Recorder units and forwards their pin description to the inherited describe_pins
 * with false.
 */
#include "modules/signal/wave_file/ug_wave_recorder.h"

std::unique_ptr<ug_base> ug_wave_recorder::create_instance() const {
    return std::make_unique<ug_wave_recorder>();
}

void ug_wave_recorder::describe_plugs(std::vector<InterfaceObject>& pins) {
    describe_pins(pins, false);
}
