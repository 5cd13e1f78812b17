/*
 * Turns the delay line of ug_delay into a variant with another modulation range and default time;
 * the processing itself is inherited.
 */
#include "modules/signal/delays/ug_delay2.h"

ug_delay2::ug_delay2() {
    modulation_top_ = 1.0f;
    max_delay_seconds_ = 1.0f;
}

ug_delay2::~ug_delay2() = default;

std::unique_ptr<ug_base> ug_delay2::create_instance() const {
    return std::make_unique<ug_delay2>();
}

void ug_delay2::describe_plugs(std::vector<InterfaceObject>& pins) {
    // The same pins; two of them differ in their texts.
    const size_t first = pins.size();
    ug_delay::describe_plugs(pins);
    InterfaceObject& modulation = pins[first + kModulationPlug];
    // The new entry is complete before it is assigned, so it can still take the name, flags and
    // sample pointer from the entry it replaces.
    modulation = InterfaceObject(
        nullptr, modulation.Name(), DR_IN, DT_AUDIO, "10", "10,0,10,0", modulation.Flags(),
        "Varies the delay time dynamically ( 0 to 10V )", modulation.SamplePointer());
    InterfaceObject& delay_time = pins[first + kDelayTimePlug];
    delay_time = InterfaceObject(delay_time.ValuePointer(), delay_time.Name(), DR_PARAMETER,
                                 DT_FLOAT, "1.0", "", delay_time.Flags(), delay_time.Description(),
                                 delay_time.SamplePointer());
}
