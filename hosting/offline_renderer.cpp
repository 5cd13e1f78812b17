/*
 * Renders a plug-in's output by driving it block by block on a sample clock that starts at 0.
 * Render sizes all buffers, switches the plug-in on, and for each block fills the inputs, sets the
 * time information, hands over the block's MIDI, processes and copies the output. While the
 * plug-in runs it may call back into the same object, and those callbacks depend on the block
 * start and time information set just before. A plug-in must have been loaded, or the result is
 * empty.
 */
#include "hosting/offline_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vl {

namespace {
constexpr double kNanosPerSecond = 1e9;
constexpr int32_t kBeatsPerBar = 4;
}  // namespace

// A rate that is not above 0 becomes 44100. The block size is held to at least 1 because Render
// divides by it and advances by it: with 0 its loop would not end.
OfflineRenderer::OfflineRenderer(double sample_rate_hz, int32_t block_frames)
    : sample_rate_hz_(sample_rate_hz > 0 ? sample_rate_hz : 44100.0),
      block_frames_(std::max<int32_t>(block_frames, 1)),
      plugin_(this) {
    // Reserved up to the collecting limit, so that ProcessEvents can append during a render
    // without allocating.
    midi_out_.reserve(kMaxCollectedMidi);
}

OfflineRenderer::~OfflineRenderer() {
    // Unloaded here and not left to the member's destructor: the event list, time information and
    // collected MIDI are declared after the wrapper and would be destroyed before it, while the
    // plug-in may still call its host.
    plugin_.Unload();
}

int OfflineRenderer::Load(const std::string& path) {
    return plugin_.Load(path);
}

int OfflineRenderer::GetSampleRate() {
    return static_cast<int>(std::lround(sample_rate_hz_));
}

void OfflineRenderer::ProcessEvents(VstEvents* events) {
    const VstEvent* const* slots = vst_event_slots(events);
    for (int32_t i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = slots[i];
        if (event == nullptr || event->type != VST_EVENT_MIDI)
            continue;
        // The loop goes on when the list is full, so that the counter covers each MIDI event that
        // was lost.
        if (midi_out_.size() == kMaxCollectedMidi) {
            ++midi_out_dropped_;
            continue;
        }
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        // Offsets count from the start of the block: 10 in the block at 512 is stored as frame
        // 522. A negative offset is moved to the block start.
        midi_out_.push_back({block_start_ + std::max<int32_t>(midi->deltaFrames, 0),
                             static_cast<uint8_t>(midi->midiData[0]),
                             static_cast<uint8_t>(midi->midiData[1]),
                             static_cast<uint8_t>(midi->midiData[2])});
    }
}

VstTimeInfo* OfflineRenderer::GetTimeInfo(int32_t) {
    // The filter is ignored and the flags say which fields hold. The structure is reused, so its
    // contents last until the next block.
    return &time_info_;
}

void OfflineRenderer::UpdateTimeInfo(int64_t block_start) {
    const double seconds = static_cast<double>(block_start) / sample_rate_hz_;
    const double quarters = tempo_.QuartersAtSeconds(seconds);
    time_info_.samplePos = static_cast<double>(block_start);
    time_info_.sampleRate = sample_rate_hz_;
    time_info_.nanoSeconds = seconds * kNanosPerSecond;
    time_info_.ppqPos = quarters;
    time_info_.tempo = tempo_.BpmAtSeconds(seconds);
    // Example: frame 132300 at 44100 Hz and 120 bpm is 3 seconds or 6 quarters, and floor(6 / 4) *
    // 4 puts the bar start at 4.
    time_info_.barStartPos = std::floor(quarters / kBeatsPerBar) * kBeatsPerBar;
    time_info_.timeSigNumerator = kBeatsPerBar;
    time_info_.timeSigDenominator = 4;
    time_info_.flags = TIME_PLAYING | TIME_NANOS_VALID | TIME_PPQ_VALID | TIME_TEMPO_VALID |
                       TIME_BARS_VALID | TIME_SIGNATURE_VALID;
    // The flags are assigned afresh for each block, so this bit is gone again from the second
    // block on.
    if (block_start == 0)
        time_info_.flags |= TIME_TRANSPORT_CHANGED;
}

std::vector<std::vector<float>> OfflineRenderer::Render(
    const std::vector<std::vector<float>>& input, const std::vector<TimedMidi>& midi,
    int64_t frames) {
    midi_out_.clear();
    midi_out_dropped_ = 0;
    if (!plugin_.IsLoaded() || frames <= 0)
        return {};
    const int32_t ins = plugin_.NumInputs();
    const int32_t outs = plugin_.NumOutputs();
    std::vector<std::vector<float>> result(static_cast<size_t>(outs),
                                           std::vector<float>(static_cast<size_t>(frames)));

    // Every buffer and the largest event list of any block are made before the first block.
    const size_t block = static_cast<size_t>(block_frames_);
    // At least one buffer exists even for a plug-in without inputs, and likewise for outputs, so
    // the pointer arrays are not empty.
    std::vector<std::vector<float>> in_buffers(static_cast<size_t>(std::max(ins, 1)),
                                               std::vector<float>(block));
    std::vector<std::vector<float>> out_buffers(static_cast<size_t>(std::max(outs, 1)),
                                                std::vector<float>(block));
    std::vector<float*> in_pointers, out_pointers;
    for (auto& b : in_buffers)
        in_pointers.push_back(b.data());
    for (auto& b : out_buffers)
        out_pointers.push_back(b.data());
    int32_t most_in_block = 0;
    // Counts the events sharing a block: first moves up to the earliest event in the block of
    // event i. With blocks of 512, frames 0, 100, 511 and 512 give counts 1, 2, 3 and 1, so room
    // for 3 is reserved.
    for (size_t i = 0, first = 0; i < midi.size(); ++i) {
        while (midi[i].frame / block_frames_ != midi[first].frame / block_frames_)
            ++first;
        most_in_block = std::max<int32_t>(most_in_block, static_cast<int32_t>(i - first + 1));
    }
    events_.Reserve(most_in_block);

    // Rate and block size are set while the plug-in is still off, as VST 2 expects.
    plugin_.SetSampleRate(sample_rate_hz_);
    plugin_.SetBlockSize(block_frames_);
    plugin_.Resume();
    size_t next_midi = 0;
    // Events before frame 0 are skipped; they would get a negative offset in the first block.
    while (next_midi < midi.size() && midi[next_midi].frame < 0)
        ++next_midi;
    for (int64_t start = 0; start < frames; start += block_frames_) {
        // The last block may be shorter: 1000 frames in blocks of 512 give 512 and then 488.
        const auto n = static_cast<int32_t>(std::min<int64_t>(block_frames_, frames - start));
        for (int32_t c = 0; c < ins; ++c) {
            float* dest = in_pointers[static_cast<size_t>(c)];
            const std::vector<float>* source = nullptr;
            if (input.size() == 1)
                source = &input.front();
            else if (static_cast<size_t>(c) < input.size())
                source = &input[static_cast<size_t>(c)];
            for (int32_t i = 0; i < n; ++i) {
                const auto frame = static_cast<size_t>(start + i);
                dest[i] = source != nullptr && frame < source->size() ? (*source)[frame] : 0.f;
            }
        }
        block_start_ = start;
        UpdateTimeInfo(start);
        events_.Clear();
        // An event exactly at the block's end waits for the next block, where its offset is 0.
        // Offsets thus stay within 0 to n - 1.
        while (next_midi < midi.size() && midi[next_midi].frame < start + n) {
            const TimedMidi& m = midi[next_midi++];
            events_.AppendMidi(static_cast<int32_t>(m.frame - start), m.status, m.data1, m.data2);
        }
        // Events go in before the audio call because VST 2 applies them to the process call that
        // follows.
        plugin_.ProcessEvents(events_.Events());
        plugin_.Process(in_pointers.data(), out_pointers.data(), n);
        for (int32_t c = 0; c < outs; ++c)
            std::memcpy(result[static_cast<size_t>(c)].data() + start,
                        out_pointers[static_cast<size_t>(c)],
                        sizeof(float) * static_cast<size_t>(n));
        if (progress_)
            progress_(start + n, frames);
    }
    plugin_.Suspend();
    return result;
}

}  // namespace vl
