// How the file dialog treats the folders of a file type: a request whose name is relative (or
// bare) starts in the type's last folder; a confirmed choice makes its folder the type's last
// folder, and a path inside the type's default folder (the data folder) is stored relative to
// it, so that the project keeps naming the file wherever the plug-in is installed. GUI thread.
#pragma once

#include <string>

struct FileTypeEntry;

namespace vl::gui {

// The path the dialog starts from: a folder that is absolute stays; a relative or missing one
// is taken inside the type's last folder.
std::string dialog_start_path(const FileTypeEntry& type, const std::string& path);
// The path to store for a chosen file, with the type's last folder moved to the file's folder.
std::string dialog_stored_path(FileTypeEntry& type, const std::string& chosen);

}  // namespace vl::gui
