// One playable zone of a SoundFont bank: the channel it serves and the value of each of the 60
// generators, as an instrument zone sets them (on the defaults and the instrument's global
// zone) and the preset narrows their key and velocity ranges.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class Jzone {
public:
    static constexpr int kGenerators = 60;

    // Generator numbers the bank and the players read.
    enum Generator : int {
        kStartOffset = 0,
        kEndOffset = 1,
        kLoopStartOffset = 2,
        kLoopEndOffset = 3,
        kStartCoarseOffset = 4,
        kInitialFilterCutoff = 8,
        kEndCoarseOffset = 12,
        kAttackVolEnv = 34,
        kDecayVolEnv = 36,
        kSustainVolEnv = 37,
        kReleaseVolEnv = 38,
        kInstrument = 41,
        kKeyRange = 43,
        kVelocityRange = 44,
        kLoopStartCoarseOffset = 45,
        kKeyNumber = 46,
        kVelocity = 47,
        kLoopEndCoarseOffset = 50,
        kCoarseTune = 51,
        kFineTune = 52,
        kSampleId = 53,
        kSampleModes = 54,
        kScaleTuning = 56,
        kOverridingRootKey = 58,
    };

    // The format's defaults: every generator 0 except the ones the format gives a value.
    void SetDefaults();
    // Generators above 59 read as generator 0.
    int16_t GetGenerator(int generator) const {
        return values_[static_cast<size_t>(
            1 + (generator >= 0 && generator < kGenerators ? generator : 0))];
    }
    // Numbers of 60 and above are not kept.
    void SetGenerator(int generator, int16_t amount) {
        if (generator >= 0 && generator < kGenerators) {
            values_[static_cast<size_t>(1 + generator)] = amount;
        }
    }
    int16_t channel() const { return values_[0]; }
    void set_channel(int channel) { values_[0] = static_cast<int16_t>(channel); }

    // A range generator: low bound in the low byte, high bound in the high byte.
    static uint8_t range_low(int16_t range) { return static_cast<uint8_t>(range & 0xFF); }
    static uint8_t range_high(int16_t range) {
        return static_cast<uint8_t>((static_cast<uint16_t>(range) >> 8) & 0xFF);
    }
    static int16_t make_range(int low, int high) {
        return static_cast<int16_t>(static_cast<uint16_t>((low & 0xFF) | ((high & 0xFF) << 8)));
    }
    bool holds(int key, int velocity) const;

private:
    std::array<int16_t, 1 + kGenerators> values_{};
};
