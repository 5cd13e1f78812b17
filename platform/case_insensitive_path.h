// Finding a stored file name on a case-sensitive file system: projects and skins come from a
// system where "default\Knob_Med.bmp" and "Default/knob_med.BMP" name the same file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vl {

// The existing regular file the stored path names, each component matched exactly where
// possible and otherwise without regard to case (the first match in name order); both '/' and
// '\' separate. A relative path resolves against base (the current folder when base is empty).
// None when no such file exists.
std::optional<std::string> find_file_ignoring_case(std::string_view stored_path,
                                                   const std::string& base = {});

}  // namespace vl
