// RIFF and WAV files: the chunk reader walking a form with requests at two levels, the wave
// player's loader (the checks and messages it plays a file with) and the command-line host's
// WAV reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hosting/wav_file.h"
#include "modules/signal/wave_file/wave_sample_data.h"
#include "platform/riff_chunk_reader.h"

namespace {

void walk_riff(const uint8_t* data, size_t size) {
    RiffMemoryInput input({data, size});
    CRiffFile riff;
    std::vector<uint8_t> format, samples, info;
    uint32_t format_count = 0, sample_count = 0, info_count = 0;
    int64_t sample_offset = 0;
    riff.AddMatch({"format", "WAVE", "fmt ", &format, &format_count, 2});
    riff.AddMatch({"samples", "WAVE", "data", &samples, &sample_count, 4, &sample_offset});
    riff.AddMatch({"names", "INFO", "INAM", &info, &info_count, 1});
    riff.AddMatch({"skipped", "sfbk", "smpl", nullptr, &sample_count, 2, &sample_offset});
    uint32_t form = 0;
    if (riff.OpenCFile(input, form) == 0)
        riff.ReadMatches();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    walk_riff(data, size);

    RiffMemoryInput input({data, size});
    const wave_load_result loaded = load_wave_file(&input, "fuzz.wav");
    if (loaded.data != nullptr) {
        const wave_sample_data& wave = *loaded.data;
        if (wave.frame_bytes == 0 || wave.samples.size() % wave.frame_bytes != 0)
            __builtin_trap();  // the player steps through whole frames
    }

    vl::WavAudio audio;
    std::string error;
    vl::parse_wav(data, size, audio, error);
    return 0;
}
