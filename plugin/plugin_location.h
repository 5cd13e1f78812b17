// Where the plug-in library lies, and the files named after it.
#pragma once

#include <string>
#include <string_view>

// The real path of the library (or program) that holds this code; empty when it cannot be found.
std::string own_module_path();

// The project file beside a plug-in library without an embedded project: the library's file
// name cut at its last dot (a dot in a folder name does not count), followed by ".dat".
std::string plugin_data_file_path(std::string_view plugin_path);

// The folder of the plug-in file up to and including its last separator, case kept; empty for
// a path without a separator.
std::string plugin_folder(std::string_view plugin_path);

// True for a file name that names a library a project may be read from ("dll" or "so",
// any case).
bool names_project_library(std::string_view path);
