/*
 * Converts between WAV bytes and one float array per channel. Writing validates the audio, encodes
 * the whole file in memory and then puts it on disk; reading loads the whole file and hands it to
 * parse_wav. The parser first walks the chunks to collect the format fields and the sample range,
 * then checks them together, and decodes last. Both directions interleave by frame: sample c of
 * frame i follows sample c - 1 of the same frame.
 */
#include "hosting/wav_file.h"
#include "platform/file_bytes.h"
#include "platform/wav_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace vl {

namespace {

constexpr uint16_t kFormatPcm = kWavFormatPcm;
constexpr uint16_t kFormatFloat = kWavFormatFloat;
constexpr uint16_t kFormatExtensible = kWavFormatExtensible;
constexpr size_t kChunkHeaderBytes = kRiffChunkHeaderBytes;
constexpr size_t kMinFormatBytes = kWavFormatChunkBytes;
constexpr size_t kExtensibleFormatBytes = 40;
constexpr size_t kSubFormatOffset = 24;  // in the format chunk
constexpr int32_t kMaxChannels = 256;
// 2 GiB of sample data plus the headers still fits the 32-bit size fields that encode_wav writes.
constexpr size_t kMaxFileBytes = size_t{2} << 30;

void put16(std::vector<uint8_t>& out, uint16_t v) {
    uint8_t b[2];
    write_le16(b, v);
    out.insert(out.end(), b, b + 2);
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    write_le32(b, v);
    out.insert(out.end(), b, b + 4);
}
void put_id(std::vector<uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(id[i]));
}

uint16_t le16(const uint8_t* p) {
    return read_le16(p);
}
uint32_t le32(const uint8_t* p) {
    return read_le32(p);
}

// Full scale is 32768, so -1.0 gives -32768 while 1.0 gives 32768 and is clamped to 32767. NaN and
// infinities become silence, because lrint has no usable result for them.
int16_t to_pcm16(float v) {
    if (!std::isfinite(v))
        return 0;
    const long scaled = std::lrint(static_cast<double>(v) * 32768.0);
    return static_cast<int16_t>(std::clamp<long>(scaled, -32768, 32767));
}

// Relies on parse_wav having admitted just the supported pairs: a float that is not 32 bits wide
// is taken as 64, and PCM that is not 8, 16 or 24 as 32.
float decode_sample(const uint8_t* p, uint16_t format, uint16_t bits) {
    if (format == kFormatFloat) {
        if (bits == 32) {
            uint32_t u = le32(p);
            float f;
            std::memcpy(&f, &u, sizeof f);
            return f;
        }
        uint64_t u = uint64_t{le32(p)} | (uint64_t{le32(p + 4)} << 32);
        double d;
        std::memcpy(&d, &u, sizeof d);
        return static_cast<float>(d);
    }
    switch (bits) {
        case 8:
            // 8-bit WAV samples are unsigned around 128: 0 gives -1.0, 128 gives 0 and 255 gives
            // 0.9921875.
            return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<int16_t>(le16(p)) / 32768.0f;
        case 24: {
            // The three bytes go into the top of the word so that the shift back by 8 copies the
            // sign down. FF FF FF becomes 0xFFFFFF00, then -1; without this it would read as
            // 16777215.
            int32_t v = static_cast<int32_t>((uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) |
                                             (uint32_t{p[2]} << 24)) >>
                        8;
            return static_cast<float>(v / 8388608.0);
        }
        default:
            return static_cast<float>(static_cast<int32_t>(le32(p)) / 2147483648.0);
    }
}

}  // namespace

// Checks nothing itself: the caller must supply equally long channels and sizes that fit 32 bits,
// as write_wav_file makes sure. The frame count comes from the first channel and is used to index
// all of them.
std::vector<uint8_t> encode_wav(const WavAudio& audio, WavSampleFormat format) {
    const uint16_t channels = static_cast<uint16_t>(audio.channels.size());
    const uint32_t frames = static_cast<uint32_t>(audio.Frames());
    const bool is_float = format == WavSampleFormat::kFloat32;
    const uint16_t bytes_per_sample = is_float ? 4 : 2;
    const uint32_t data_bytes = frames * channels * bytes_per_sample;
    // Float data carries the 18-byte format chunk and a fact chunk, as non-PCM formats must.
    const uint32_t format_bytes = is_float ? 18 : 16;
    const uint32_t fact_bytes = is_float ? kChunkHeaderBytes + 4 : 0;
    const WavFormat wav_format = WavFormat::make(is_float ? kFormatFloat : kFormatPcm, channels,
                                                 static_cast<uint32_t>(audio.sample_rate),
                                                 static_cast<uint16_t>(bytes_per_sample * 8));
    std::vector<uint8_t> out;
    // 44 bytes are the PCM header; the final 2 cover the longer format chunk of a float file, so
    // the samples are appended without reallocating.
    out.reserve(44 + fact_bytes + data_bytes + 2);
    if (!is_float) {
        const auto header = make_wav_header(wav_format, data_bytes);
        out.insert(out.end(), header.begin(), header.end());
    } else {
        put_id(out, "RIFF");
        // The RIFF size leaves out its own 8-byte header. For 100 stereo float frames the data is
        // 800 bytes, the size is 4 + 8 + 18 + 12 + 8 + 800 = 850 and the file is 858 bytes long.
        put32(out,
              4 + kChunkHeaderBytes + format_bytes + fact_bytes + kChunkHeaderBytes + data_bytes);
        put_id(out, "WAVE");
        put_id(out, "fmt ");
        put32(out, format_bytes);
        // The 44-byte header's format fields, then the extension size and the fact chunk.
        const auto header = make_wav_header(wav_format, data_bytes);
        // Bytes 20 to 35 of the 44-byte header are the 16 bytes of format fields, without the
        // chunk's id and length.
        out.insert(out.end(), header.begin() + 20, header.begin() + 36);
        put16(out, 0);
        put_id(out, "fact");
        put32(out, 4);
        put32(out, frames);
        put_id(out, "data");
        put32(out, data_bytes);
    }
    for (uint32_t i = 0; i < frames; ++i)
        for (uint16_t c = 0; c < channels; ++c) {
            const float v = audio.channels[c][i];
            if (is_float) {
                uint32_t u;
                std::memcpy(&u, &v, sizeof u);
                put32(out, u);
            } else {
                put16(out, static_cast<uint16_t>(to_pcm16(v)));
            }
        }
    return out;
}

bool write_wav_file(const std::string& path, const WavAudio& audio, WavSampleFormat format,
                    std::string& error) {
    if (audio.channels.empty() || audio.channels.size() > kMaxChannels) {
        error = "no channels to write";
        return false;
    }
    // encode_wav indexes each channel up to the first one's length, so a shorter channel would be
    // read past its end.
    for (const auto& channel : audio.channels)
        if (channel.size() != audio.Frames()) {
            error = "channels of different lengths";
            return false;
        }
    // Multiplied in 64 bits, so that the limit is tested on the true size and not on one that has
    // wrapped.
    const uint64_t data_bytes = uint64_t{audio.Frames()} * audio.channels.size() *
                                (format == WavSampleFormat::kFloat32 ? 4 : 2);
    if (data_bytes > kMaxFileBytes) {
        error = "too long for a WAV file";
        return false;
    }
    const std::vector<uint8_t> bytes = encode_wav(audio, format);
    const std::string temporary = path + ".part";
    {
        // The inner block closes the stream before the file is renamed or read by others. A write
        // that fails here leaves any existing file at path untouched.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()))) {
            error = "cannot write " + temporary;
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + temporary + " to " + path;
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool parse_wav(const uint8_t* data, size_t size, WavAudio& audio, std::string& error) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "not a WAV file";
        return false;
    }
    // A RIFF size larger than the file is common for streamed files: trust the file.
    const size_t end = std::min<size_t>(size, size_t{le32(data + 4)} + kChunkHeaderBytes);
    // The chunks start after "RIFF", the size and "WAVE", 4 bytes each.
    size_t pos = 12;
    uint16_t format = 0, channels = 0, bits = 0, block_align = 0;
    uint32_t rate = 0;
    const uint8_t* samples = nullptr;
    size_t sample_bytes = 0;
    bool have_format = false;
    // A RIFF size below the "WAVE" tag ends the file before the first chunk.
    while (pos <= end && end - pos >= kChunkHeaderBytes) {
        const uint8_t* chunk = data + pos;
        const size_t length = le32(chunk + 4);
        const size_t body = pos + kChunkHeaderBytes;
        // The loop condition guarantees room for the chunk header, so this cannot go below zero.
        const size_t available = end - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Unlike sample data, a format chunk that is cut off is refused, since its fields are
            // read straight from the file bytes.
            if (length < kMinFormatBytes || length > available) {
                error = "bad format chunk";
                return false;
            }
            const uint8_t* f = data + body;
            WavFormat fields;
            parse_wav_format({f, length}, fields);
            format = fields.format_tag;
            channels = fields.channels;
            rate = fields.sample_rate;
            block_align = fields.block_align;
            bits = fields.bits_per_sample;
            if (format == kFormatExtensible) {
                if (length < kExtensibleFormatBytes) {
                    error = "bad extensible format chunk";
                    return false;
                }
                // The extensible tag says just that the real format code is elsewhere: it is the
                // first two bytes of the sub-format field, and replaces the tag for the checks
                // below.
                format = le16(f + kSubFormatOffset);
            }
            have_format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            samples = data + body;
            sample_bytes = std::min(length, available);  // a cut-off file keeps what it has
        }
        // A chunk that reaches the end is the last one. Leaving here also keeps a huge length out
        // of the position sum below.
        if (length >= available)
            break;
        // Chunks start on even offsets, so a chunk of 5 bytes is followed by a pad byte and takes
        // up 6.
        pos = body + length + (length & 1);
    }
    if (!have_format || samples == nullptr) {
        error = have_format ? "no data chunk" : "no format chunk";
        return false;
    }
    const bool pcm_ok =
        format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool float_ok = format == kFormatFloat && (bits == 32 || bits == 64);
    if (!pcm_ok && !float_ok) {
        error = "unsupported sample format " + std::to_string(format) + "/" + std::to_string(bits);
        return false;
    }
    // With at least one channel and at least 8 bits, the required block_align is never zero, so
    // the division below is sound. The test also refuses padded sample containers.
    if (channels == 0 || channels > kMaxChannels || rate == 0 ||
        block_align != channels * (bits / 8)) {
        error = "bad format values";
        return false;
    }
    // An incomplete last frame is dropped: 10 bytes of 16-bit stereo make 2 frames.
    const size_t frames = sample_bytes / block_align;
    WavAudio result;
    result.sample_rate = static_cast<int32_t>(std::min<uint32_t>(rate, 0x7fffffff));
    result.channels.assign(channels, std::vector<float>(frames));
    const size_t bytes_per_sample = bits / 8;
    for (size_t i = 0; i < frames; ++i)
        for (uint16_t c = 0; c < channels; ++c)
            result.channels[c][i] =
                decode_sample(samples + i * block_align + c * bytes_per_sample, format, bits);
    // Results are built aside and moved in at the end, so the failures above leave the caller's
    // audio alone.
    audio = std::move(result);
    return true;
}

bool read_wav_file(const std::string& path, WavAudio& audio, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!read_file_bytes(path, kMaxFileBytes, bytes, error))
        return false;
    return parse_wav(bytes.data(), bytes.size(), audio, error);
}

}  // namespace vl
