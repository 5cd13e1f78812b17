/*
 * Turns a WAV file into shared, read-only sample data. load_shared_wave_file completes the name to
 * a path, looks for a living copy under it and otherwise opens the file and calls load_wave_file,
 * which collects the chunks, checks the format, reads the samples and sets the loop. A failure at
 * any of these checks comes back as a message with no data.
 */
#include "modules/signal/wave_file/wave_sample_data.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "modules/signal/wave_file/wave_file_locator.h"

namespace {

constexpr std::string_view kWaveExtension = "wav";
constexpr std::string_view kNotWave = "This is not a valid WAVE file format";
constexpr std::string_view kMultichannel = "Multichannel WAVE file format is not supported";
constexpr std::string_view kPcmBits =
    "This WAVE file format is not supported.  Convert it to 16 bit uncompressed mono or stereo.";
constexpr std::string_view kPcmOrFloat =
    "This WAVE file format is not supported.  Convert it to PCM or Float.";
constexpr std::string_view kFloatBits =
    "This WAVE file format is not supported.  Convert it to 32 bit Float, or to 16 bit "
    "uncompressed mono or stereo.";
constexpr std::string_view kTooLarge = "This WAVE file is too large to be played";

// Past the data by this much, the loop end of a file without a loop is never reached.
constexpr int64_t kNoLoopPastEnd = 20;
// "smpl": nine header words, then loop records of six words.
constexpr size_t kSamplerHeaderBytes = 36;
constexpr size_t kLoopRecordBytes = 24;
constexpr size_t kLoopCountOffset = 28;
constexpr size_t kLoopStartOffset = 8;  // in a loop record
constexpr size_t kLoopEndOffset = 12;

wave_load_result refused(std::string_view text) {
    return {nullptr, std::string(text)};
}

std::string cannot_open(std::string_view name) {
    return "Can't open: " + std::string(name) +
           ". Check: filename is correct, check it's a WAVE file, check your directory settings "
           "(Audio/Preferences)";
}

}  // namespace

// The input stays the caller's and is only used during the call; null is accepted and reported as
// a file that can't be opened.
wave_load_result load_wave_file(RiffInput* input, std::string_view name) {
    CRiffFile riff;
    uint32_t form_type = 0;
    if (input == nullptr || riff.OpenCFile(*input, form_type) != 0)
        return {nullptr, cannot_open(name)};
    if (form_type != riff_code("WAVE"))
        return refused(kNotWave);

    std::vector<uint8_t> format_chunk;
    std::vector<uint8_t> sampler_chunk;
    uint32_t format_count = 0;
    uint32_t data_size = 0;
    // Stays negative when no data chunk is found, which the check after ReadMatches takes as not a
    // WAVE file.
    int64_t data_offset = -1;
    uint32_t sampler_count = 0;
    riff.AddMatch({"Format", "WAVE", "fmt ", &format_chunk, &format_count, 2});
    // No buffer is given for the data chunk: only its size and place are noted here, and the
    // samples are read once the format has passed.
    riff.AddMatch({"Data", "WAVE", "data", nullptr, &data_size, 1, &data_offset});
    riff.AddMatch({"LoopInfo", "WAVE", "smpl", &sampler_chunk, &sampler_count, 1});
    riff.ReadMatches();

    auto data = std::make_shared<wave_sample_data>();
    vl::WavFormat& format = data->format;
    if (!vl::parse_wav_format(format_chunk, format) || data_offset < 0)
        return refused(kNotWave);
    // A refused format says what it is and which file holds it.
    const std::string layout = format.channels == 1 ? "mono"
                               : format.channels == 2
                                   ? "stereo"
                                   : std::to_string(format.channels) + " channels";
    const std::string which =
        " (" + vl::describe_wav_format(format) + ", " + layout + ": " + std::string(name) + ")";
    if (format.channels > 2)
        return refused(std::string(kMultichannel) + which);
    // PCM passes with 8 or 16 bits only, so a 24 bit stereo file stops here with its layout and
    // name in the message. Float passes with 32 bits only, checked below.
    if (format.format_tag == vl::kWavFormatPcm && format.bits_per_sample != 8 &&
        format.bits_per_sample != 16)
        return refused(std::string(kPcmBits) + which);
    if (format.format_tag != vl::kWavFormatPcm && format.format_tag != vl::kWavFormatFloat)
        return refused(std::string(kPcmOrFloat) + which);
    if (format.format_tag == vl::kWavFormatFloat && format.bits_per_sample != 32)
        return refused(std::string(kFloatBits) + which);
    // No channel, or no rate: nothing could be played from it.
    if (format.channels == 0 || format.sample_rate == 0)
        return refused(kNotWave);

    data->frame_bytes = format.frame_bytes();
    // A chunk that claims more than the file holds plays what there is, in whole frames.
    const uint64_t length = input->length();
    const uint64_t offset = static_cast<uint64_t>(data_offset);
    // An offset past the end gives 0 instead of letting the unsigned subtraction wrap. With a
    // length of 1047, an offset of 44 and a claimed size of 5000, 1003 bytes remain; for 16 bit
    // stereo the next line cuts them to 1000, or 250 frames. The checks above keep frame_bytes
    // from being zero.
    uint64_t bytes = offset < length ? std::min<uint64_t>(data_size, length - offset) : 0;
    bytes -= bytes % data->frame_bytes;
    if (bytes > kMaxWaveSampleBytes)
        return refused(kTooLarge);
    data->samples.resize(static_cast<size_t>(bytes));
    if (bytes > 0 &&
        (!input->seek(offset) || input->read(data->samples.data(), data->samples.size()) != bytes))
        return {nullptr, cannot_open(name)};

    const int64_t size = static_cast<int64_t>(bytes);
    data->loop_start = 0;
    data->loop_end = size + kNoLoopPastEnd;
    // A loop is used only if the chunk holds the header and one whole record, 60 bytes, and counts
    // at least one loop. Further loops are ignored.
    if (sampler_chunk.size() >= kSamplerHeaderBytes + kLoopRecordBytes &&
        vl::read_le32(&sampler_chunk[kLoopCountOffset]) > 0) {
        const uint8_t* loop = &sampler_chunk[kSamplerHeaderBytes];
        // The record counts in frames, the player in bytes: a start of 100 in 16 bit stereo
        // becomes 400. The product is taken in 64 bits, so a large frame number cannot overflow.
        // Neither value is compared with the size of the samples here.
        data->loop_start = int64_t{data->frame_bytes} * vl::read_le32(loop + kLoopStartOffset);
        data->loop_end = int64_t{data->frame_bytes} * vl::read_le32(loop + kLoopEndOffset);
    }
    return {std::move(data), {}};
}

wave_load_result load_shared_wave_file(const VlAudioMaster* master, std::string_view name) {
    static std::mutex mutex;
    // Weak pointers, so the table does not keep samples in memory; a file's data goes away with
    // its last user.
    static std::map<std::string, std::weak_ptr<const wave_sample_data>, std::less<>> loaded;

    // The completed path serves as the key, so two spellings of a name that complete to the same
    // path share one copy.
    const std::string key = wave_path_for_writing(master, name, kWaveExtension);
    // Held during the load as well: a second unit asking for the same file waits and then finds
    // the copy instead of reading it again.
    std::lock_guard<std::mutex> hold(mutex);
    if (auto it = loaded.find(key); it != loaded.end()) {
        if (std::shared_ptr<const wave_sample_data> data = it->second.lock())
            return {std::move(data), {}};
    }
    std::unique_ptr<RiffInput> input = open_wave_for_reading(master, name, kWaveExtension);
    wave_load_result result = load_wave_file(input.get(), name);
    // Copies nobody holds any more are forgotten as new ones arrive.
    std::erase_if(loaded, [](const auto& entry) { return entry.second.expired(); });
    // Failures are not remembered, so the next request tries the file again.
    if (result.data)
        loaded[key] = result.data;
    return result;
}
