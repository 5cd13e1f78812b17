// SoundFont 2 banks: the bank's one-pass load from memory, then every preset's zones looked up
// over keys and velocities on a channel, as the SoundFont players look up a note's zone.
#include <cstddef>
#include <cstdint>

#include "modules/signal/soundfont/jzone.h"
#include "modules/signal/soundfont/soundfont_bank.h"
#include "platform/riff_chunk_reader.h"

namespace {

// Keys and velocities are visited in steps, so that a bank with many presets stays quick.
constexpr int kKeyStep = 7;
constexpr int kVelocityStep = 21;
constexpr int kMaxPresetsVisited = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RiffMemoryInput input({data, size});
    SoundfontBank bank;
    if (bank.LoadSf2(input) != SoundfontBank::kLoaded)
        return 0;
    volatile int64_t sink = 0;
    const int presets = bank.preset_count();
    for (int p = 0; p < presets && p < kMaxPresetsVisited; ++p) {
        const sf_preset_header* header = bank.preset_header(p);
        if (header == nullptr)
            continue;
        const int channel = p % SoundfontBank::kChannels;
        sink = sink + bank.GetPresetStatus(header->bank, header->preset);
        sink = sink + static_cast<int64_t>(bank.GetPresetName(header->bank, header->preset).size());
        if (!bank.RebuildChannelZones(channel, header->bank, header->preset))
            continue;
        for (int key = 0; key < 128; key += kKeyStep) {
            for (int velocity = 1; velocity < 128; velocity += kVelocityStep) {
                const Jzone* zone = bank.FindZone(channel, key, velocity);
                if (zone == nullptr)
                    continue;
                const sf_sample_header* sample =
                    bank.GetSampleHeader(zone->GetGenerator(Jzone::kSampleId));
                sink = sink + (sample != nullptr ? 1 : 0) + zone->GetGenerator(Jzone::kKeyRange);
            }
        }
    }
    return 0;
}
