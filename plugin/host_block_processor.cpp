#include "plugin/host_block_processor.h"

#include <algorithm>

#include "engine/midi_ring.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "hosting/vst_event_list.h"
#include "plugin/ug_vst_in.h"
#include "plugin/ug_vst_out.h"

namespace {

constexpr uint32_t kStatusMask = 0xFF;
constexpr uint32_t kDataMask = 0x7F;

const vl::VstMidiEvent* midi_event_at(const vl::VstEvents& events, int32_t index) {
    const vl::VstEvent* event = vl::vst_event_slots(&events)[index];
    if (event == nullptr || event->type != vl::VST_EVENT_MIDI)
        return nullptr;
    return reinterpret_cast<const vl::VstMidiEvent*>(event);
}

// The first MIDI event at or after index, or the count.
int32_t next_midi_event(const vl::VstEvents& events, int32_t index) {
    const int32_t count = std::max(events.numEvents, 0);
    while (index < count && midi_event_at(events, index) == nullptr)
        ++index;
    return index;
}

// Negative offsets count as 0. The host's event is left as the host wrote it.
int frame_offset_of(const vl::VstMidiEvent& event) {
    return std::max(event.deltaFrames, 0);
}

uint32_t message_of(const vl::VstMidiEvent& event) {
    const auto byte = [&](int i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(event.midiData[i]));
    };
    return pack_midi(static_cast<uint8_t>(byte(0) & kStatusMask),
                     static_cast<uint8_t>(byte(1) & kDataMask),
                     static_cast<uint8_t>(byte(2) & kDataMask));
}

}  // namespace

bool HostBlockProcessor::run(VlAudioMaster& master, ug_vst_in* input, ug_vst_out* output,
                             const HostBlock& block, vl::VstEventList& to_host) {
    if (output != nullptr)
        output->set_host_outputs(block.outputs, block.output_channels);
    if (input != nullptr)
        input->set_host_inputs(block.inputs, block.input_channels);

    frames_run_ = 0;
    engine_ran_ = true;
    int done = 0;
    bool waited = false;
    bool cleared = false;
    if (input != nullptr && block.events != nullptr) {
        const vl::VstEvents& events = *block.events;
        const int32_t count = std::max(events.numEvents, 0);
        // Every message is timed from the block's first frame, also when the block is run in
        // parts because the host sent more MIDI than the ring holds at once.
        const sample_time block_start = input->clock();
        int32_t next = push_host_midi(*input, events, 0, block_start, done);
        while (next < count && done < block.frames) {
            const int until = std::min(frame_offset_of(*midi_event_at(events, next)), block.frames);
            if (until > done) {
                // Run the engine up to the first message that did not fit, so the units fed
                // by the ring read what it holds before more is pushed.
                ++splits_;
                process(master, until - done);
                done = until;
                if (output != nullptr)
                    waited |= collect_for_host(*output, done, block.frames, to_host, cleared);
                next = push_host_midi(*input, events, next, block_start, done);
            } else {
                // More messages at this one frame than the ring holds.
                ++dropped_;
                next = next_midi_event(events, next + 1);
            }
        }
        for (; next < count; next = next_midi_event(events, next + 1))
            ++dropped_;
    }
    if (block.frames > done)
        process(master, block.frames - done);
    if (output != nullptr)
        waited |= collect_for_host(*output, block.frames, block.frames, to_host, cleared);
    return waited;
}

void HostBlockProcessor::process(VlAudioMaster& master, int frames) {
    engine_ran_ = engine_ran_ && master.Process(frames);
    if (engine_ran_)
        frames_run_ += frames;
}

int32_t HostBlockProcessor::push_host_midi(ug_vst_in& input, const vl::VstEvents& events,
                                           int32_t next, sample_time block_start, int done_frames) {
    midi_output& ring = input.midi_ring();
    // A reader that is up to date after the engine ran up to done_frames is lapped only when
    // more than capacity - 1 new messages wait for it.
    const int room = ring.capacity() - 1;
    const int32_t count = std::max(events.numEvents, 0);
    int pushed = 0;
    for (; next < count; ++next) {
        const vl::VstMidiEvent* event = midi_event_at(events, next);
        if (event == nullptr)
            continue;  // system-exclusive and other kinds never enter the patch
        if (pushed == room)
            break;
        const int offset = std::max(frame_offset_of(*event), done_frames);
        ring.push(block_start + offset, message_of(*event));
        ++pushed;
    }
    // Also when nothing was pushed: the units fed by the ring look at it this block.
    if (UPlug* plug = input.get_plug(ug_vst_in::kMidiPlug))
        plug->WakeDownstream();
    return next;
}

bool HostBlockProcessor::collect_for_host(ug_vst_out& output, int frames_run, int frames,
                                          vl::VstEventList& to_host, bool& cleared) {
    midi_input& reader = output.midi_reader();
    if (reader.is_empty())
        return false;
    const sample_time block_start = output.clock() - frames_run;
    if (!cleared) {
        to_host.Clear();  // the previous block's events go only now
        cleared = true;
    }
    while (!reader.is_empty()) {
        const midi_msg message = reader.peek();
        const sample_time offset = message.time - block_start;
        if (offset >= frames)
            break;  // stays for a later block
        reader.next();
        to_host.AppendMidi(static_cast<int32_t>(std::max<sample_time>(offset, 0)), message.status(),
                           message.data1(), message.data2());
    }
    return true;
}
