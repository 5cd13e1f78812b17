// The unit of the "VST Input" module: the host's input channels become the audio of its
// "Audio" plugs, and the host's MIDI enters the patch through the ring of its "MIDI Out" plug.
// Plug 0 is "MIDI Out"; host channel k is plug k + 1 (one per wired copy of "Audio").
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/midi_ring.h"
#include "engine/ug_base.h"

class ug_vst_in : public ug_base {
public:
    static constexpr int kMidiPlug = 0;
    static constexpr int kFirstAudioPlug = 1;

    ~ug_vst_in() override;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Build thread: sizes the MIDI ring for the host's block, registers with the plug-in and
    // announces every audio plug as streaming.
    void open() override;
    void close() override;
    std::string_view unit_class_name() const override { return "ug_vst_in"; }

    // Audio thread, at the start of every running host block: the host's input buffers. Plugs
    // beyond the channels the host gave read silence.
    void set_host_inputs(float* const* inputs, int channels);

    // The ring host MIDI is pushed into (the value of "MIDI Out").
    midi_output& midi_ring() { return ring_; }
    int audio_channel_count() const { return static_cast<int>(host_inputs_.size()); }

    // The ring holds at least this many messages, and one per frame of the host's block.
    static int ring_capacity_for(int host_block_frames);

private:
    void copy_host_inputs(int start_offset, int sample_count);

    midi_output ring_;
    std::vector<const float*> host_inputs_;
    std::vector<float*> plug_samples_;
};
