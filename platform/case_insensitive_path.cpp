/*
 * Resolves a stored path one component at a time: the path is split, each part is looked up in the
 * folder reached so far, and the end result must be a regular file. A choice made at one level is
 * not revisited when a later part is not found there.
 */
#include "platform/case_insensitive_path.h"

#include <strings.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/paths.h"

namespace vl {

namespace {

namespace fs = std::filesystem;

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Runs one step past the end so that the last part is closed like the others. Empty parts are
    // dropped: "a//b" gives a and b.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || is_path_separator(path[i])) {
            if (i > start)
                parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// The entry of folder whose name equals part, exactly or else ignoring case.
std::optional<fs::path> entry_named(const fs::path& folder, std::string_view part) {
    std::error_code error;
    const fs::path exact = folder / std::string(part);
    if (fs::exists(exact, error))
        return exact;
    std::optional<fs::path> found;
    // Directory order is unspecified, so the smallest name is kept for a repeatable answer: of
    // "KNOB.bmp" and "Knob.bmp" the first wins.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() == part.size() && strncasecmp(name.data(), part.data(), name.size()) == 0)
            if (!found || name < found->filename().string())
                found = it->path();
    }
    return found;
}

}  // namespace

std::optional<std::string> find_file_ignoring_case(std::string_view stored_path,
                                                   const std::string& base) {
    const std::vector<std::string_view> parts = components(stored_path);
    if (parts.empty())
        return std::nullopt;
    fs::path at;
    if (!stored_path.empty() && is_path_separator(stored_path.front()))
        at = "/";
    else
        at = base.empty() ? fs::path(".") : fs::path(base);
    for (std::string_view part : parts) {
        std::optional<fs::path> next = entry_named(at, part);
        if (!next)
            return std::nullopt;
        at = *next;
    }
    std::error_code error;
    if (!fs::is_regular_file(at, error))
        return std::nullopt;
    // Folds "." and ".." steps away, so "./a.bmp" from an empty base becomes "a.bmp".
    return at.lexically_normal().string();
}

}  // namespace vl
