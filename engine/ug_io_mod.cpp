/*
 * Marks itself as the container's IO module, describes a single self-duplicating spare pin and
 * idles once opened.
 */
#include "engine/ug_io_mod.h"

ug_io_mod::ug_io_mod() {
    // The wall flag makes polyphony and voice walks stop here, at the container's edge.
    set_flag(UGF_IO_MODULE | UGF_POLYPHONY_WALL, true);
}

std::unique_ptr<ug_base> ug_io_mod::create_instance() const {
    return std::make_unique<ug_io_mod>();
}

void ug_io_mod::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Spare", DR_CONTAINER_IO, DT_AUDIO, "0", "",
                      IO_RENAME | IO_AUTODUPLICATE | IO_DYNAMIC,
                      "Connection to modules outside (at higher level of structure)");
}

void ug_io_mod::open() {
    ug_base::open();
    set_process_routine(&ug_io_mod::process_idle);
}
