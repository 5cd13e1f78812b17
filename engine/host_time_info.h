// The host's transport and time information, field for field the VST 2 time record.
#pragma once

#include <cstdint>

struct VlTimeInfo {
    double samplePos = 0.0;
    double sampleRate = 0.0;
    double nanoSeconds = 0.0;
    double ppqPos = 0.0;
    double tempo = 0.0;
    double barStartPos = 0.0;
    double cycleStartPos = 0.0;
    double cycleEndPos = 0.0;
    int32_t timeSigNumerator = 0;
    int32_t timeSigDenominator = 0;
    int32_t smpteOffset = 0;
    int32_t smpteFrameRate = 0;
    int32_t samplesToNextClock = 0;
    int32_t flags = 0;
};
// Eight doubles (64 bytes) and six 32-bit integers (24 bytes) make 88 without padding; reordering
// or resizing fields breaks the layout, and a pure reorder can pass this check.
static_assert(sizeof(VlTimeInfo) == 88, "same layout as the host's time record");

// Single bits combined in flags, to be tested with a mask: playing with a valid tempo is 0x402.
inline constexpr int32_t kTimeInfoTransportPlaying = 0x2;
inline constexpr int32_t kTimeInfoPpqValid = 0x200;
inline constexpr int32_t kTimeInfoTempoValid = 0x400;
inline constexpr int32_t kTimeInfoBarsValid = 0x800;
inline constexpr int32_t kTimeInfoClockValid = 0x8000;
