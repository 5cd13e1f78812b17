// One host block on a running engine: the host's buffers to the endpoint units, the host's MIDI
// into the "VST Input" unit's ring, the engine run over the block, and the MIDI collected at the
// "VST Output" unit turned into events for the host. Audio thread; allocates nothing once the
// outgoing list has room for a block's MIDI.
#pragma once

#include <cstdint>

#include "engine/ug_event.h"
#include "platform/vst2/vst_events.h"

class VlAudioMaster;
class ug_vst_in;
class ug_vst_out;

namespace vl {
class VstEventList;
}

struct HostBlock {
    float** inputs = nullptr;
    int input_channels = 0;
    float** outputs = nullptr;
    int output_channels = 0;
    int frames = 0;
    const vl::VstEvents* events = nullptr;  // the host's list, read only; none when nothing came
};

class HostBlockProcessor {
public:
    // Runs the block. Either unit may be missing (a project that wires nothing to that side).
    // Answers true when the list is to be sent to the host: something had reached the output
    // unit, even if all of it belongs to later blocks.
    bool run(VlAudioMaster& master, ug_vst_in* input, ug_vst_out* output, const HostBlock& block,
             vl::VstEventList& to_host);

    // Frames of the last block the engine ran; the rest it did not (it was stopped).
    int frames_run() const { return frames_run_; }

    // Host MIDI messages that could not enter the ring: more of them at one frame than the
    // ring holds. Counted, never silently lost.
    int64_t dropped_host_messages() const { return dropped_; }
    // How many extra engine runs a block needed because its MIDI filled the ring.
    int64_t split_blocks() const { return splits_; }

private:
    // Pushes host events from index `next` on until the ring would lap a reader that is up to
    // date; answers the index of the first event not pushed.
    int32_t push_host_midi(ug_vst_in& input, const vl::VstEvents& events, int32_t next,
                           sample_time block_start, int done_frames);
    // Takes the messages waiting at the output unit that belong to this block, after the engine
    // ran frames_run of its frames; the list is cleared before the block's first event.
    // Answers whether anything waited.
    bool collect_for_host(ug_vst_out& output, int frames_run, int frames, vl::VstEventList& to_host,
                          bool& cleared);

    // Runs the engine over the next frames of the block unless it stopped earlier in it.
    void process(VlAudioMaster& master, int frames);

    int frames_run_ = 0;
    bool engine_ran_ = true;
    int64_t dropped_ = 0;
    int64_t splits_ = 0;
};
