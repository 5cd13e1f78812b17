/*
 * Finds a text by scanning a small compile-time table in order. A number without a row, such as
 * IDS_MODULE_8_STAGE_ENV, falls through the loop and gives an empty string.
 */
#include "document/string_table.h"

#include <array>
#include <string_view>

namespace {

struct StringEntry {
    uint32_t id;
    std::string_view text;
};

constexpr std::array<StringEntry, 6> kEntries{{
    {IDS_MODULE_OSCILLATOR, "Oscillator"},
    {IDS_GROUP_WAVEFORM, "Waveform"},
    {IDS_MODULE_ADSR, "ADSR"},
    {IDS_MODULE_PHASE_DIST_OSC, "Phase Dist Osc"},
    {IDS_MODULE_MULTISTAGE_ENVELOPE, "Multistage Envelope"},
    {IDS_MODULE_SOUNDFONT_OSC, "Soundfont Osc"},
}};

}  // namespace

std::string load_resource_string(uint32_t id) {
    for (const StringEntry& entry : kEntries) {
        if (entry.id == id)
            return std::string(entry.text.substr(0, kMaxResourceStringLength));
    }
    return {};
}
