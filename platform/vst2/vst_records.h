// The small fixed records of the interface: editor rectangle, pin properties, time information.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vl {

// Editor rectangle in the order the interface gives it.
struct ERect {
    // Top comes before left, so filling the record in x, y order would swap the two. Each edge is
    // 16 bits wide and cannot pass 32767.
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};
// The other side reads these records by byte offset, so a reordered or widened field has to stop
// the build.
static_assert(sizeof(ERect) == 8);
static_assert(offsetof(ERect, top) == 0 && offsetof(ERect, left) == 2);
static_assert(offsetof(ERect, bottom) == 4 && offsetof(ERect, right) == 6);

// Single bits, to be combined with "or" in VstPinProperties::flags.
enum VstPinFlags : int32_t {
    PIN_IS_ACTIVE = 1 << 0,
    PIN_IS_STEREO = 1 << 1,
    PIN_USE_SPEAKER = 1 << 2,
};

// The fields add up without padding: 64 + 4 + 4 + 8 + 48 = 128 bytes.
struct VstPinProperties {
    char label[64];
    int32_t flags;
    int32_t arrangementType;
    char shortLabel[8];
    char future[48];
};
static_assert(sizeof(VstPinProperties) == 128);
static_assert(offsetof(VstPinProperties, flags) == 64);
static_assert(offsetof(VstPinProperties, arrangementType) == 68);
static_assert(offsetof(VstPinProperties, shortLabel) == 72);
static_assert(offsetof(VstPinProperties, future) == 80);

// Bits of VstTimeInfo::flags. A field with a validity bit means something just when that bit is
// set; playing with a known tempo is 2 + 1024 = 1026.
enum VstTimeInfoFlags : int32_t {
    TIME_TRANSPORT_CHANGED = 1 << 0,
    TIME_PLAYING = 1 << 1,
    TIME_NANOS_VALID = 1 << 8,
    TIME_PPQ_VALID = 1 << 9,
    TIME_TEMPO_VALID = 1 << 10,
    TIME_BARS_VALID = 1 << 11,
    TIME_CYCLE_VALID = 1 << 12,
    TIME_SIGNATURE_VALID = 1 << 13,
    TIME_SMPTE_VALID = 1 << 14,
    TIME_CLOCK_VALID = 1 << 15,
};

// The eight doubles come first (64 bytes), then six 32-bit integers (24 bytes). The sum, 88, is a
// multiple of 8, so there is no padding inside or at the end.
struct VstTimeInfo {
    double samplePos;   // samples since the song start
    double sampleRate;  // hz
    double nanoSeconds;
    double ppqPos;  // quarter notes since the song start
    double tempo;   // beats per minute
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, samplePos) == 0);
static_assert(offsetof(VstTimeInfo, sampleRate) == 8);
static_assert(offsetof(VstTimeInfo, nanoSeconds) == 16);
static_assert(offsetof(VstTimeInfo, ppqPos) == 24);
static_assert(offsetof(VstTimeInfo, tempo) == 32);
static_assert(offsetof(VstTimeInfo, barStartPos) == 40);
static_assert(offsetof(VstTimeInfo, cycleStartPos) == 48);
static_assert(offsetof(VstTimeInfo, cycleEndPos) == 56);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, timeSigDenominator) == 68);
static_assert(offsetof(VstTimeInfo, smpteOffset) == 72);
static_assert(offsetof(VstTimeInfo, smpteFrameRate) == 76);
static_assert(offsetof(VstTimeInfo, samplesToNextClock) == 80);
static_assert(offsetof(VstTimeInfo, flags) == 84);

}  // namespace vl
