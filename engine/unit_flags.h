// Bits of a unit's flags word (EventProcessor::flags of a ug_base).
#pragma once

#include <cstdint>

inline constexpr uint32_t UGF_IO_MODULE = 0x1;         // the container's IO module
inline constexpr uint32_t UGF_DISPLAY_ONLY = 0x2;      // inputs do not keep a voice audible
inline constexpr uint32_t UGF_POLYPHONIC = 0x4;        // copied per voice
inline constexpr uint32_t UGF_UPSTREAM_MARK = 0x8;     // reached by mark_upstream
inline constexpr uint32_t UGF_DOWNSTREAM_MARK = 0x10;  // reached by mark_downstream
inline constexpr uint32_t UGF_KEEP_WHEN_VOICE_SUSPENDED = 0x20;  // note sources
inline constexpr uint32_t UGF_POLYPHONY_WALL = 0x40;  // polyphony and voice walks stop here
inline constexpr uint32_t UGF_SUSPENDED = 0x80;
inline constexpr uint32_t UGF_OPEN = 0x100;
inline constexpr uint32_t UGF_NEVER_SUSPEND = 0x200;
inline constexpr uint32_t UGF_CLONE = 0x800;  // a per-voice copy
inline constexpr uint32_t UGF_DEBUG_TRACE = 0x1000;
inline constexpr uint32_t UGF_SORT_PLUS_200 =
    0x2000;  // note sources and the MIDI automator run early

inline constexpr uint32_t UGF_WORK_ENDED = 0x8000;  // silent for good (see ug_base::end_work)

// Added to the sort order of a unit with UGF_SORT_PLUS_200.
inline constexpr int kSortOrderBoost = 200;
