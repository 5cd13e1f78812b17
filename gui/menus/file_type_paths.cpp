/*
 * Converts between the path a project stores and the path the file dialog works with.
 * dialog_start_path completes a relative path from the type's last folder; dialog_stored_path
 * records the chosen file's folder there and may shorten the path by the default folder. Both
 * separators are accepted, whatever the system.
 */
#include "gui/menus/file_type_paths.h"

#include <strings.h>

#include <algorithm>

#include "document/module_registry.h"

namespace vl::gui {

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// Absolute on this system, or a drive path of an old project.
bool is_absolute(const std::string& folder) {
    return (!folder.empty() && is_separator(folder.front())) ||
           folder.find(':') != std::string::npos;
}

std::string with_separator(std::string folder) {
    // An empty folder stays empty, since a lone "/" would turn a relative name into an absolute
    // one.
    if (!folder.empty() && !is_separator(folder.back()))
        folder.push_back('/');
    return folder;
}

}  // namespace

std::string dialog_start_path(const FileTypeEntry& type, const std::string& path) {
    const auto last = std::find_if(path.rbegin(), path.rend(), is_separator);
    // One past the last separator: "snd/kick.wav" splits at 4 into "snd/" and "kick.wav", and with
    // last folder "/data" gives "/data/snd/kick.wav".
    const size_t split = last == path.rend() ? 0 : size_t(path.rend() - last);
    const std::string folder = path.substr(0, split);
    const std::string name = path.substr(split);
    if (is_absolute(folder))
        return path;
    return with_separator(type.last_folder) + folder + name;
}

std::string dialog_stored_path(FileTypeEntry& type, const std::string& chosen) {
    const auto last = std::find_if(chosen.rbegin(), chosen.rend(), is_separator);
    if (last != chosen.rend())
        type.last_folder = chosen.substr(0, size_t(chosen.rend() - last) - 1);
    const std::string& base = type.default_folder;
    if (base.empty() || chosen.size() < base.size() ||
        strncasecmp(chosen.c_str(), base.c_str(), base.size()) != 0)
        return chosen;
    std::string relative = chosen.substr(base.size());
    // The default folder may be given with or without its closing separator; a leftover one would
    // make the result absolute.
    while (!relative.empty() && is_separator(relative.front()))
        relative.erase(relative.begin());
    return relative;
}

}  // namespace vl::gui
