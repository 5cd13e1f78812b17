// The unit of the "VST Output" module: the patch's audio reaching its "Audio" plugs goes into
// the host's output channels, replacing or adding by how the host called the run's first
// block; the MIDI reaching its "MIDI In" plug waits there for the plug-in to hand it to the
// host. Plug 0 is "MIDI In"; host channel k is plug k + 1.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/midi_ring.h"
#include "engine/ug_base.h"

class ug_vst_out : public ug_base {
public:
    static constexpr int kMidiPlug = 0;
    static constexpr int kFirstAudioPlug = 1;

    ug_vst_out();
    ~ug_vst_out() override;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    void open() override;
    void close() override;
    std::string_view unit_class_name() const override { return "ug_vst_out"; }

    // Audio thread, at the start of every running host block: the host's output buffers.
    // Plugs beyond the channels the host gave are not written.
    void set_host_outputs(float* const* outputs, int channels);

    // The MIDI the patch sent to the host, read by the plug-in after each block.
    midi_input& midi_reader() { return reader_; }
    int audio_channel_count() const { return static_cast<int>(host_outputs_.size()); }
    // True once the run's first block chose to add into the host's outputs.
    bool adds_to_host() const;

private:
    void select_host_routine(int start_offset, int sample_count);
    void copy_to_host(int start_offset, int sample_count);
    void add_to_host(int start_offset, int sample_count);

    midi_input reader_;
    std::vector<float*> host_outputs_;
    std::vector<const float*> plug_samples_;
};
