#include "plugin/registry_file_access.h"

#include <memory>

#include "document/module_registry.h"
#include "document/opened_file.h"
#include "modules/signal/wave_file/wave_file_locator.h"

namespace {

// The registry of the moment, looked up at every call: registries come and go with the plug-in
// instances, while the wave units' locator is installed once for the process.
struct current_registry {
    std::unique_ptr<OpenedFile> OpenFile(std::string_view name, std::string_view extension) {
        Module_Registry* registry = Module_Registry::Instance();
        return registry != nullptr ? registry->OpenFile(name, extension) : nullptr;
    }
    std::string DefaultPath(std::string_view name, std::string_view extension) {
        return registry_file_path(name, extension);
    }
};

}  // namespace

std::string registry_file_path(std::string_view name, std::string_view default_extension) {
    if (Module_Registry* registry = Module_Registry::Instance())
        return registry->DefaultPath(name, default_extension);
    return std::string(name);
}

void install_registry_wave_file_locator() {
    static current_registry registry;
    static registry_wave_file_locator<current_registry> locator(registry);
    set_wave_file_locator(&locator);
}
