// A WAV file loaded for playing: its format, the bytes of its "data" chunk and the loop of its
// sampler chunk. Loaded on a non-audio thread, shared (read-only) by every unit that plays the
// same file, so the voices of a polyphonic player hold one copy.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/riff_chunk_reader.h"
#include "platform/wav_format.h"

class VlAudioMaster;

struct wave_sample_data {
    vl::WavFormat format;
    uint32_t frame_bytes = 0;      // bits x channels / 8
    std::vector<uint8_t> samples;  // the data chunk, cut to whole frames
    // Byte offsets into the samples; without a sampler loop the end lies past the data, so
    // the file never loops.
    int64_t loop_start = 0;
    int64_t loop_end = 0;
};

struct wave_load_result {
    std::shared_ptr<const wave_sample_data> data;  // none when the file was refused
    std::string message;                           // why it was refused; empty otherwise
};

// Larger sample data is refused before anything is allocated for it.
inline constexpr uint64_t kMaxWaveSampleBytes = uint64_t{1} << 30;

// Reads and checks one file (the checks and messages of the player, in their order).
wave_load_result load_wave_file(RiffInput* input, std::string_view name);

// Opens the named file through the locator and loads it, or hands out the copy that a unit of
// this process already holds. Non-audio threads.
wave_load_result load_shared_wave_file(const VlAudioMaster* master, std::string_view name);
