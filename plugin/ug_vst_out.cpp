/*
 * Moves the audio at the unit's plugs into the host's buffers. The open method registers the unit
 * and sizes two parallel arrays with one entry per audio plug: the plug's samples and the host
 * pointer. The host pointers are refilled for each host block, and the process routines advance
 * them as they write. The first routine run after open picks copying or adding and installs it for
 * later calls.
 */
#include "plugin/ug_vst_out.h"

#include <algorithm>
#include <cstring>

#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "plugin/host_endpoint_owner.h"

ug_vst_out::ug_vst_out() {
    set_flag(UGF_POLYPHONY_WALL, true);
}

ug_vst_out::~ug_vst_out() = default;

std::unique_ptr<ug_base> ug_vst_out::create_instance() const {
    return std::make_unique<ug_vst_out>();
}

void ug_vst_out::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(&reader_, "MIDI In", DR_IN, DT_MIDI, "0", "", 0, "");
    pins.emplace_back(nullptr, "Audio", DR_IN, DT_AUDIO, "", "",
                      IO_NOT_POLYPHONIC | IO_DYNAMIC | IO_AUTODUPLICATE, "");
}

void ug_vst_out::open() {
    if (HostEndpointOwner* owner = HostEndpointOwner::of(audio_master()))
        owner->set_host_output_unit(this);
    ug_base::open();
    set_process_routine(&ug_vst_out::select_host_routine);

    // Plug 0 carries MIDI, so a unit with 3 plugs has 2 audio channels.
    const int audio_plugs = std::max(plug_count() - kFirstAudioPlug, 0);
    host_outputs_.assign(static_cast<size_t>(audio_plugs), nullptr);
    plug_samples_.assign(static_cast<size_t>(audio_plugs), nullptr);
    for (int k = 0; k < audio_plugs; ++k)
        plug_samples_[static_cast<size_t>(k)] = get_plug(k + kFirstAudioPlug)->GetSamples();
}

void ug_vst_out::close() {
    if (HostEndpointOwner* owner = HostEndpointOwner::of(audio_master()))
        owner->set_host_output_unit(nullptr);
    ug_base::close();
}

void ug_vst_out::set_host_outputs(float* const* outputs, int channels) {
    // A null array counts as 0 channels, which clears every entry and makes the routines skip it.
    const int given = outputs != nullptr ? channels : 0;
    for (size_t k = 0; k < host_outputs_.size(); ++k)
        host_outputs_[k] = static_cast<int>(k) < given ? outputs[k] : nullptr;
}

bool ug_vst_out::adds_to_host() const {
    return current_process_routine() == static_cast<process_routine>(&ug_vst_out::add_to_host);
}

void ug_vst_out::select_host_routine(int start_offset, int sample_count) {
    // The run's first block decides once, so a host that mixes its calls gets one behaviour.
    const HostEndpointOwner* owner = HostEndpointOwner::of(audio_master());
    // Without an owner there is nobody to ask, and copying is chosen.
    if (owner == nullptr || owner->host_replaces_outputs()) {
        set_process_routine(&ug_vst_out::copy_to_host);
        // The routine just installed takes over from the next call, so this call's samples must be
        // written here.
        copy_to_host(start_offset, sample_count);
    } else {
        set_process_routine(&ug_vst_out::add_to_host);
        add_to_host(start_offset, sample_count);
    }
}

void ug_vst_out::copy_to_host(int start_offset, int sample_count) {
    const size_t bytes = sizeof(float) * static_cast<size_t>(sample_count);
    for (size_t k = 0; k < host_outputs_.size(); ++k) {
        float* destination = host_outputs_[k];
        if (destination == nullptr)
            continue;
        std::memcpy(destination, plug_samples_[k] + start_offset, bytes);
        // The start offset applies to the plug's buffer only. After calls of 64 and 32 samples,
        // the host pointer stands at sample 96.
        host_outputs_[k] = destination + sample_count;
    }
}

void ug_vst_out::add_to_host(int start_offset, int sample_count) {
    for (size_t k = 0; k < host_outputs_.size(); ++k) {
        float* destination = host_outputs_[k];
        if (destination == nullptr)
            continue;
        const float* source = plug_samples_[k] + start_offset;
        for (int i = 0; i < sample_count; ++i)
            destination[i] += source[i];
        host_outputs_[k] = destination + sample_count;
    }
}
