/*
 * Gives each controller number a text from one shared table, built on first use; the returned
 * views point into that table.
 */
#include "engine/midi_controller_names.h"

#include <array>
#include <cstdio>
#include <string>

#include "engine/value_list.h"

namespace {

using NameTable = std::array<std::string, kMidiControllerCount>;

NameTable make_names() {
    NameTable names;
    // Numbers padded to three characters fill every slot first, so controllers that the list does
    // not name still have a text.
    for (int n = 0; n < kMidiControllerCount; ++n) {
        char text[8];
        std::snprintf(text, sizeof text, "%3d", n);
        names[n] = text;
    }
    ValueListCursor cursor(kMidiControllerIdList);
    std::string_view name;
    int value = 0;
    while (cursor.next(name, value)) {
        // Values outside the table are skipped; for a repeated number the last name stays.
        if (value >= 0 && value < kMidiControllerCount)
            names[value] = std::string(name);
    }
    return names;
}

// A function-local static is built exactly once even when two instances ask at the same time.
const NameTable& names() {
    static const NameTable table = make_names();
    return table;
}

}  // namespace

void build_controller_names() {
    (void)names();
}

std::string_view controller_name(int controller) {
    if (controller < 0 || controller >= kMidiControllerCount)
        return {};
    return names()[controller];
}
