// The program's string table: texts by number, as the resource file of the original editor
// held them. Module types name their display name and insert-menu group by these numbers.
#pragma once

#include <cstdint>
#include <string>

// Numbers of the entries the module table uses.
inline constexpr uint32_t IDS_MODULE_OSCILLATOR = 32819;
inline constexpr uint32_t IDS_GROUP_WAVEFORM = 32820;
inline constexpr uint32_t IDS_MODULE_ADSR = 32821;
inline constexpr uint32_t IDS_MODULE_PHASE_DIST_OSC = 32822;
// Named by the "8 Stage Env" row but never given a text: that type's display name is empty.
inline constexpr uint32_t IDS_MODULE_8_STAGE_ENV = 32823;
inline constexpr uint32_t IDS_MODULE_MULTISTAGE_ENVELOPE = 32824;
inline constexpr uint32_t IDS_MODULE_SOUNDFONT_OSC = 32825;

// Longest text an entry gives; longer ones are cut.
inline constexpr size_t kMaxResourceStringLength = 100;

// The entry's text, at most kMaxResourceStringLength characters; empty when the table has none.
std::string load_resource_string(uint32_t id);
