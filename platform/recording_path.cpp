/*
 * Turns a project's file name into a path below the data folder, or refuses it with a reason.
 * recording_path() lets is_name_inside_folder() judge the name before it joins anything, and
 * writes path only on success and why only on refusal.
 */
#include "platform/recording_path.h"

#include "platform/paths.h"

namespace vl {

bool is_name_inside_folder(std::string_view name) {
    if (name.empty() || is_absolute_path(name) || has_drive_letter(name))
        return false;
    size_t start = 0;
    for (;;) {
        size_t end = start;
        while (end < name.size() && !is_path_separator(name[end]))
            ++end;
        const std::string_view part = name.substr(start, end - start);
        // Tested before the end of the name is, so a trailing separator is refused too: "a/"
        // leaves an empty last part.
        if (part.empty() || part == "." || part == "..")
            return false;
        for (const char c : part) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ':')
                return false;
        }
        if (end == name.size())
            return true;
        start = end + 1;
    }
}

bool recording_path(std::string_view data_folder, std::string_view name, std::string_view extension,
                    std::string& path, std::string& why) {
    if (data_folder.empty()) {
        why = "File name refused (no data folder to write it in): " + std::string(name);
        return false;
    }
    if (!is_name_inside_folder(name)) {
        why = "File name refused: \"" + std::string(name) +
              "\" must be a relative name without \"..\" inside the data folder " +
              std::string(data_folder);
        return false;
    }
    std::string relative(name);
    for (char& c : relative) {
        if (c == '\\')
            c = '/';
    }
    // With extension "wav", "take.WAV" stays as it is and "take.mp3" becomes "take.mp3.wav". The
    // extension is expected without its dot, as lower_case_extension() returns none.
    if (lower_case_extension(relative) != to_lower(extension)) {
        relative += '.';
        relative += extension;
    }
    path = join_path(data_folder, relative);
    return true;
}

}  // namespace vl
