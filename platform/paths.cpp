/*
 * Splits, joins and classifies paths purely as text; nothing here looks at the disk. The functions
 * that take a path apart find its last component through last_separator(), so both kinds of slash
 * count alike. Results are new strings, independent of the views passed in.
 */
#include "platform/paths.h"

#include <cctype>

namespace vl {

bool is_path_separator(char c) { return c == '/' || c == '\\'; }

size_t last_separator(std::string_view path) {
    // Runs i from size() down to 1 and looks at i - 1, because an unsigned index cannot drop below
    // zero to end the loop. An empty path goes straight to npos.
    for (size_t i = path.size(); i > 0; --i) {
        if (is_path_separator(path[i - 1])) return i - 1;
    }
    return std::string_view::npos;
}

std::string file_name_only(std::string_view path) {
    size_t sep = last_separator(path);
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string directory_part(std::string_view path) {
    size_t sep = last_separator(path);
    return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep + 1));
}

namespace {
// Position of the dot that starts the extension of the last component, or npos.
size_t extension_dot(std::string_view path) {
    size_t sep = last_separator(path);
    size_t start = sep == std::string_view::npos ? 0 : sep + 1;
    size_t dot = path.rfind('.');
    // A dot before the last component belongs to a folder: in "a.b/c" the dot is at 1 and start is
    // 4, so there is no extension. A leading dot does count: ".wav" has the extension "wav".
    if (dot == std::string_view::npos || dot < start) return std::string_view::npos;
    return dot;
}
}  // namespace

std::string extension_of(std::string_view path) {
    size_t dot = extension_dot(path);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::string strip_extension(std::string_view path) {
    size_t dot = extension_dot(path);
    return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

std::string to_lower(std::string_view text) {
    std::string out(text);
    // The cast matters because std::tolower is undefined for negative values other than EOF, which
    // a plain char above 127 may be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string lower_case_extension(std::string_view path) { return to_lower(extension_of(path)); }

bool has_drive_letter(std::string_view path) {
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

bool is_absolute_path(std::string_view path) {
    return (!path.empty() && is_path_separator(path[0])) || has_drive_letter(path);
}

std::string join_path(std::string_view folder, std::string_view name) {
    std::string out(folder);
    // An empty folder adds no separator, since "/name" would be an absolute path.
    if (!out.empty() && !is_path_separator(out.back())) out += '/';
    out += name;
    return out;
}

bool is_bare_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        if (is_path_separator(c) || c == '\0' || c == ':') return false;
    }
    return true;
}

}  // namespace vl
