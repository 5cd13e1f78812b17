/*
 * Finds the plug-in library on disk and derives its neighbours' paths from text alone.
 */
#include "plugin/plugin_location.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "platform/paths.h"

std::string own_module_path() {
    Dl_info info{};
    // The address of a function in this code makes dladdr name the library that holds it; 0 means
    // failure.
    if (dladdr(reinterpret_cast<void*>(&own_module_path), &info) == 0 || info.dli_fname == nullptr)
        return {};
    // realpath resolves symbolic links, so the folder is that of the real file.
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved) == nullptr)
        return {};
    return resolved;
}

std::string plugin_data_file_path(std::string_view plugin_path) {
    const std::string folder = vl::directory_part(plugin_path);
    std::string name = vl::file_name_only(plugin_path);
    // Searched in the file name only: "/a.b/my.synth.so" gives "/a.b/my.synth.dat".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return folder + name + ".dat";
}

std::string plugin_folder(std::string_view plugin_path) {
    return vl::directory_part(plugin_path);
}

bool names_project_library(std::string_view path) {
    const std::string extension = vl::lower_case_extension(path);
    return extension == "dll" || extension == "so";
}
