// Where a plug-in keeps its data (recordings, libraries carried in its project): a folder named
// after it beside the plug-in file. Plug-ins are often installed in system folders the user
// cannot write; then the folder lives in the user's data home instead.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vl {

struct data_folder_places {
    std::string_view plugin_folder;       // the folder that holds the plug-in file
    std::string_view plugin_name;         // its file name without extension
    const char* xdg_data_home = nullptr;  // $XDG_DATA_HOME, or none
    const char* home = nullptr;           // $HOME, or none
};

// "<plug-in folder>/<name>/" when that folder can be written, or made in a plug-in folder that
// can be written, or when there is no plug-in folder on disk to judge by; otherwise
// "<data home>/velostrum/<name>/", the data home being $XDG_DATA_HOME when it is an absolute
// path, else "$HOME/.local/share". Ends with a separator.
std::string choose_data_folder(const data_folder_places& places,
                               const std::function<bool(const std::string&)>& exists,
                               const std::function<bool(const std::string&)>& writable);

// The same with the process's environment and the file system.
std::string data_folder_for(std::string_view plugin_folder, std::string_view plugin_name);

}  // namespace vl
