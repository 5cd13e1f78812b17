// The plug-in's answers to "where is the file this project names": the module registry's path
// rule (the plug-in's data folder for bare names) and its files (disk first, then the files
// embedded in the project). The registry is the one of the plug-in instances alive in the
// process; with none, names stay as they are and nothing is found.
#pragma once

#include <string>
#include <string_view>

// The full path the registry gives a name (the name itself without a registry).
std::string registry_file_path(std::string_view name, std::string_view default_extension);

// Installs, once per process, the registry as the way the wave file units find their files.
void install_registry_wave_file_locator();
