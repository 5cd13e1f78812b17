// Which file names the wave units take from where. A name the project itself holds (the
// module's own "File Name" value) is used as the project's author wrote it: completed with the
// data folder when relative, as it stands when absolute. A name that reaches the unit through
// a wire can have come from outside the project (a host chunk or preset sets the text control
// that feeds it), so it must stay inside the data folder.
#pragma once

#include <string_view>

// True for a name that stays inside the folder it is completed with: not empty, not absolute
// (no leading separator, no drive letter), no "." or ".." component, no empty component and
// no control character.
bool is_confined_file_name(std::string_view name);

// The message shown for a name refused by that rule (the name follows it).
inline constexpr std::string_view kNameOutsideDataFolder =
    "File name refused (a name that does not come from the project must name a file inside "
    "the data folder): ";
