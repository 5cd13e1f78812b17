// File-name helpers that accept both '/' and '\' as separators and look for an
// extension only in the last path component.
#pragma once

#include <string>
#include <string_view>

namespace vl {

bool is_path_separator(char c);
// Index of the last separator, or npos.
size_t last_separator(std::string_view path);
// The last component: "a/b\\c.wav" gives "c.wav".
std::string file_name_only(std::string_view path);
// Everything up to and including the last separator ("" when there is none).
std::string directory_part(std::string_view path);
// Extension of the last component without its dot ("" when there is none).
std::string extension_of(std::string_view path);
// The path without the extension of its last component (and without that dot).
std::string strip_extension(std::string_view path);
// Lower-cased extension_of.
std::string lower_case_extension(std::string_view path);
std::string to_lower(std::string_view text);
// A leading '/' or '\', or a drive letter ("C:"), makes a path absolute.
bool is_absolute_path(std::string_view path);
bool has_drive_letter(std::string_view path);
// Joins a folder and a name with '/' unless the folder already ends in a separator.
std::string join_path(std::string_view folder, std::string_view name);
// A name safe to create inside a folder: no separators, not "." or "..", not empty.
bool is_bare_file_name(std::string_view name);

}  // namespace vl
