#include "hosting/ug_plugin.h"

#include "engine/plug_types.h"

std::unique_ptr<ug_base> ug_plugin::create_instance() const {
    return std::make_unique<ug_plugin>();
}

void ug_plugin::describe_plugs(std::vector<InterfaceObject>& pins) {
    for (int i = 0; i < kPlaceholderPins; ++i)
        pins.emplace_back(nullptr, "", DR_CONTAINER_IO, DT_AUDIO, "0", "",
                          IO_RENAME | IO_DYNAMIC, "");
}
