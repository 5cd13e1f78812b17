// A skin's "global.txt": its font categories, each a FONT_CATEGORY line followed by the
// category's font-family, font-size and font-color lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gui/skin_font_info.h"

namespace vl::gui {

// The categories in file order. Faces of "font-family" lines are matched against the installed
// family names (from the last to the first, without regard to case) and stored as installed.
std::vector<SkinFontInfo> read_font_categories(std::string_view text,
                                               const std::vector<std::string>& installed_families);

// The tokens of one line: blanks and commas separate, quotes keep blanks inside a token, a
// token starting with ";" ends the line.
std::vector<std::string> global_tokens(std::string_view line);

}  // namespace vl::gui
