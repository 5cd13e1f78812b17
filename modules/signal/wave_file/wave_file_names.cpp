#include "modules/signal/wave_file/wave_file_names.h"

#include "platform/paths.h"

bool is_confined_file_name(std::string_view name) {
    if (name.empty() || vl::is_absolute_path(name) || vl::has_drive_letter(name))
        return false;
    size_t start = 0;
    for (;;) {
        size_t end = start;
        while (end < name.size() && !vl::is_path_separator(name[end]))
            ++end;
        const std::string_view part = name.substr(start, end - start);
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
