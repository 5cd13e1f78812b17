// WAV files for the command-line host: writes 16-bit PCM or 32-bit float; reads PCM of 8, 16,
// 24 and 32 bits and float of 32 and 64 bits (plain or extensible headers). Every chunk size is
// checked against the file; samples come out as floats, one array per channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vl {

struct WavAudio {
    int32_t sample_rate = 44100;  // hz
    std::vector<std::vector<float>> channels;

    size_t Frames() const { return channels.empty() ? 0 : channels.front().size(); }
};

enum class WavSampleFormat {
    kPcm16,
    kFloat32,
};

// Writes through a temporary file renamed into place; all channels must be equally long.
bool write_wav_file(const std::string& path, const WavAudio& audio, WavSampleFormat format,
                    std::string& error);
std::vector<uint8_t> encode_wav(const WavAudio& audio, WavSampleFormat format);

// On failure answers false with a reason and leaves audio as it was.
bool read_wav_file(const std::string& path, WavAudio& audio, std::string& error);
bool parse_wav(const uint8_t* data, size_t size, WavAudio& audio, std::string& error);

}  // namespace vl
