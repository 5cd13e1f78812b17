#include "plugin/project_scrambler.h"

namespace {

// Fixed for every library this code ever embeds a project into: changing it orphans them all.
constexpr uint64_t kStreamSeed = 0x56454C4F5354524DULL;

// One step of the splitmix64 sequence: eight key bytes per step.
uint64_t next_key_word(uint64_t& state) {
    state += 0x9E3779B97F4A7C15ULL;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

void toggle_project_scrambling(std::span<uint8_t> bytes) {
    uint64_t state = kStreamSeed;
    uint64_t word = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 8 == 0)
            word = next_key_word(state);
        bytes[i] ^= static_cast<uint8_t>(word >> (8 * (i % 8)));
    }
}
