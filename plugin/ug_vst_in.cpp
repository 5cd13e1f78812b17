#include "plugin/ug_vst_in.h"

#include <cmath>

#include <algorithm>
#include <cstring>

#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "plugin/host_endpoint_owner.h"

ug_vst_in::~ug_vst_in() = default;

std::unique_ptr<ug_base> ug_vst_in::create_instance() const {
    return std::make_unique<ug_vst_in>();
}

void ug_vst_in::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(&ring_, "MIDI Out", DR_OUT, DT_MIDI, "0", "", 0, "");
    pins.emplace_back(nullptr, "Audio", DR_OUT, DT_AUDIO, "", "", IO_AUTODUPLICATE, "");
}

int ug_vst_in::ring_capacity_for(int host_block_frames) {
    return std::max(midi_output::kDefaultCapacity, host_block_frames + 1);
}

void ug_vst_in::open() {
    HostEndpointOwner* owner = HostEndpointOwner::of(audio_master());
    // The readers were wired to the empty ring and start at its first message, so making it
    // anew here loses nothing.
    ring_.set_capacity(ring_capacity_for(owner != nullptr ? owner->host_block_frames() : 0));
    set_process_routine(&ug_vst_in::copy_host_inputs);
    if (owner != nullptr)
        owner->set_host_input_unit(this);
    ug_base::open();

    const int audio_plugs = std::max(plug_count() - kFirstAudioPlug, 0);
    host_inputs_.assign(static_cast<size_t>(audio_plugs), nullptr);
    plug_samples_.assign(static_cast<size_t>(audio_plugs), nullptr);
    for (int k = 0; k < audio_plugs; ++k) {
        UPlug* plug = get_plug(k + kFirstAudioPlug);
        plug_samples_[static_cast<size_t>(k)] = plug->GetSamples();
        plug->TransmitState(clock(), ST_RUN);
    }
}

void ug_vst_in::close() {
    if (HostEndpointOwner* owner = HostEndpointOwner::of(audio_master()))
        owner->set_host_input_unit(nullptr);
    ug_base::close();
}

void ug_vst_in::set_host_inputs(float* const* inputs, int channels) {
    const int given = inputs != nullptr ? channels : 0;
    for (size_t k = 0; k < host_inputs_.size(); ++k)
        host_inputs_[k] = static_cast<int>(k) < given ? inputs[k] : nullptr;
}

void ug_vst_in::copy_host_inputs(int start_offset, int sample_count) {
    const size_t bytes = sizeof(float) * static_cast<size_t>(sample_count);
    for (size_t k = 0; k < host_inputs_.size(); ++k) {
        float* destination = plug_samples_[k] + start_offset;
        const float* source = host_inputs_[k];
        if (source == nullptr) {
            std::memset(destination, 0, bytes);
            continue;
        }
        // A NaN or an infinity from the host would live on in every delay line and filter it
        // reaches: the patch hears silence for that sample instead.
        for (int i = 0; i < sample_count; ++i)
            destination[i] = std::isfinite(source[i]) ? source[i] : 0.0f;
        // The host's buffer is consumed piece by piece across the grid pieces of one block.
        host_inputs_[k] = source + sample_count;
    }
}
