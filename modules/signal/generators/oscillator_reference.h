// One voice's wavetable oscillator loop written straight, without the engine: the yardstick a
// benchmark holds the engine's oscillator against (it reads a table exactly as the unit's plain
// routine for a static pitch does, so both produce the same samples).
#pragma once

#include <bit>
#include <cstdint>

// Renders `count` samples of the table (kWavetableSize floats, one cycle over 512 points) from
// `phase`, advancing it by `increment` per sample.
inline void render_wavetable_reference(const float* table, uint32_t& phase, uint32_t increment,
                                       float* out, int count) {
    uint32_t p = phase;
    for (int i = 0; i < count; ++i) {
        const uint32_t index = p >> 23;
        const float fraction = std::bit_cast<float>(0x3F800000u | (p & 0x7FFFFFu)) - 1.0f;
        const float low = table[index];
        out[i] = low + (table[index + 1] - low) * fraction;
        p += increment;
    }
    phase = p;
}
