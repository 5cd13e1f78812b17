// Where a file that a project writes (a recording) goes: always inside the data folder. The
// name comes from the project, a panel text or a wire, so it is only ever a relative path
// without "..", and it always carries the writer's own extension; anything else is refused.
#pragma once

#include <string>
#include <string_view>

namespace vl {

// True for a name that stays inside the folder it is completed with: not empty, not absolute
// (no leading separator, no drive letter), no "." or ".." component, no empty component and no
// control character.
bool is_name_inside_folder(std::string_view name);

// The full path of the recording `name` in `data_folder` ('\' read as '/'), with `extension`
// appended unless the name already ends in it (compared without regard to case). False with a
// message naming the data folder when the name is refused or there is no data folder.
bool recording_path(std::string_view data_folder, std::string_view name, std::string_view extension,
                    std::string& path, std::string& why);

}  // namespace vl
