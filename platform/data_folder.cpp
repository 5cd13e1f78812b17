/*
 * Picks the folder from strings and two callbacks, so the choice itself touches no disk and
 * creates no folder. data_folder_for supplies the real environment and file checks.
 */
#include "platform/data_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/paths.h"

namespace vl {

namespace {

// An empty folder stays empty; a separator added to it would turn it into the root.
std::string with_separator(std::string folder) {
    if (!folder.empty() && !is_path_separator(folder.back()))
        folder += '/';
    return folder;
}

}  // namespace

std::string choose_data_folder(const data_folder_places& places,
                               const std::function<bool(const std::string&)>& exists,
                               const std::function<bool(const std::string&)>& writable) {
    const std::string plugin_folder = with_separator(std::string(places.plugin_folder));
    if (places.plugin_name.empty())
        return plugin_folder;
    const std::string beside = with_separator(join_path(plugin_folder, places.plugin_name));
    if (plugin_folder.empty())
        return beside;
    // An existing folder must itself be writable; a missing one needs a plug-in folder that is
    // writable or absent too. With "/usr/lib/vst/" read-only and no "Synth" in it, the choice
    // moves on to the data home.
    if (exists(beside) ? writable(beside) : !exists(plugin_folder) || writable(plugin_folder))
        return beside;
    std::string data_home;
    // A relative XDG_DATA_HOME is passed over in favour of HOME.
    if (places.xdg_data_home != nullptr && is_path_separator(places.xdg_data_home[0]))
        data_home = places.xdg_data_home;
    else if (places.home != nullptr && places.home[0] != '\0')
        data_home = join_path(places.home, ".local/share");
    else
        return beside;  // nowhere else to go
    return with_separator(join_path(join_path(data_home, "velostrum"), places.plugin_name));
}

std::string data_folder_for(std::string_view plugin_folder, std::string_view plugin_name) {
    const data_folder_places places{plugin_folder, plugin_name, std::getenv("XDG_DATA_HOME"),
                                    std::getenv("HOME")};
    // Adding entries to a folder takes search permission as well as write permission, hence both
    // flags.
    return choose_data_folder(
        places,
        [](const std::string& path) {
            std::error_code error;
            return std::filesystem::exists(path, error);
        },
        [](const std::string& path) { return ::access(path.c_str(), W_OK | X_OK) == 0; });
}

}  // namespace vl
