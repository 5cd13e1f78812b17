// The oscillators' shared "osc pitch lookup" table and the pitch-to-phase-increment conversions
// built on it (the wavetable and the phase-distortion oscillator both use them). A phase
// increment is the step of an unsigned 32-bit phase accumulator per sample: one wave cycle is
// 2^32.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <string_view>

class ug_base;
class ULookup_Integer;

inline constexpr std::string_view kOscPitchTableName = "osc pitch lookup";
// 512 intervals over one octave (8 V to 9 V) plus two guard points.
inline constexpr int32_t kOscPitchTableSize = 514;

// Entry i: the increment of the pitch 8 + i/512 V at this sample rate, rounded to the nearest
// integer (saturated to 32 bits at rates so low that the octave does not fit). Sizes the table
// and marks it filled.
void fill_osc_pitch_table(ULookup_Integer& table, double sample_rate_hz);

// 1 V per octave (5 V = 440 Hz): the table interpolated at the fraction of the voltage, then
// shifted by whole octaves. Saturates to 0xFFFFFFFF above the 32-bit range; 0 far below it and
// for a pitch that is not a number. `table` holds kOscPitchTableSize entries. Inline: streaming
// pitch inputs convert every sample.
inline uint32_t octave_pitch_to_increment(const int32_t* table, float pitch) {
    constexpr uint32_t kMaxIncrement = 0xFFFFFFFFu;
    // Entry 0 is 8 V; other octaves are shifts of it.
    constexpr int kTableOctave = 8;
    // Beyond these volts the increment is 0 or saturated whatever the table holds; this keeps
    // the biased double below in the range where its high word counts whole volts.
    constexpr double kVoltLimit = 1000.0;
    // 1.5 x 2^20: added to the voltage it leaves whole volts in the high word of the double
    // (offset by kBiasHighWord) and the fraction, in units of 2^-32, in the low word.
    constexpr double kOctaveBias = 1572864.0;
    constexpr uint32_t kBiasHighWord = 0x41380000u;
    constexpr int kFractionBits = 23;
    constexpr uint32_t kFractionMask = (1u << kFractionBits) - 1u;

    // The volts in single precision (so 0.8 is exactly 8 V), the bias added in double: a float
    // has too few bits beside the bias to keep the fraction of a volt.
    const double volts = static_cast<double>(pitch * 10.0f);
    if (!(volts > -kVoltLimit)) {
        return 0;
    }
    if (volts > kVoltLimit) {
        return kMaxIncrement;
    }
    const uint64_t bits = std::bit_cast<uint64_t>(volts + kOctaveBias);
    const int octave = static_cast<int>(static_cast<uint32_t>(bits >> 32) - kBiasHighWord);
    const uint32_t fraction = static_cast<uint32_t>(bits);
    const uint32_t index = fraction >> kFractionBits;
    const int64_t low = static_cast<uint32_t>(table[index]);
    const int64_t high = static_cast<uint32_t>(table[index + 1]);
    const uint32_t base =
        static_cast<uint32_t>(low) +
        static_cast<uint32_t>(((high - low) * (fraction & kFractionMask)) >> kFractionBits);
    if (octave <= kTableOctave) {
        const int shift = kTableOctave - octave;
        return shift >= 32 ? 0u : base >> shift;
    }
    const int shift = octave - kTableOctave;
    if (shift > 8) {
        return kMaxIncrement;
    }
    const uint64_t shifted = static_cast<uint64_t>(base) << shift;
    return shifted > kMaxIncrement ? kMaxIncrement : static_cast<uint32_t>(shifted);
}
// 1 V per kHz: frequency = pitch x 10000 Hz, clamped to 0 .. SR/2 (not a number: SR/2).
uint32_t khz_pitch_to_increment(float pitch, double sample_rate_hz);

// A unit's view of the pitch table: the application's shared table (keyed by the sample rate,
// filled by the first unit that finds it unfilled), or, for a unit whose engine has no table
// registry, a table of its own. Bound while the unit opens, never on the audio thread.
class OscPitchTable {
public:
    void bind(ug_base& unit);
    const int32_t* data() const { return data_; }

private:
    std::unique_ptr<ULookup_Integer> own_;
    const int32_t* data_ = nullptr;
};
