// A headless engine of the two host endpoint units, wired "VST Input" audio k to "VST Output"
// audio k and MIDI to MIDI, run by a real audio master whose host answers like the plug-in.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/connector.h"
#include "engine/engine_host.h"
#include "engine/processing_order.h"
#include "engine/ug_container_link.h"
#include "engine/ug_module_link.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "plugin/host_endpoint_owner.h"
#include "plugin/ug_vst_in.h"
#include "plugin/ug_vst_out.h"

namespace plugin_test {

// The plug-in's side of the endpoint units.
class EndpointHost : public VlEngineHost, public HostEndpointOwner {
public:
    void set_host_input_unit(ug_vst_in* unit) override { input = unit; }
    void set_host_output_unit(ug_vst_out* unit) override { output = unit; }
    bool host_replaces_outputs() const override { return replacing; }
    int host_block_frames() const override { return block_frames; }

    ug_vst_in* input = nullptr;
    ug_vst_out* output = nullptr;
    bool replacing = true;
    int block_frames = 0;
};

// A "VST Input" or "VST Output" module as the engine sees it: the MIDI plug, then one audio plug
// per wired channel, then the spare copy of "Audio".
class EndpointModule : public ug_module_link {
public:
    EndpointModule(std::string title, int audio_direction, int channels)
        : title_(std::move(title)) {
        plugs_.push_back({0, audio_direction, DT_MIDI, false, false, "0"});
        for (int k = 0; k < channels; ++k)
            plugs_.push_back({1, audio_direction, DT_AUDIO, false, false, ""});
        plugs_.push_back({1, audio_direction, DT_AUDIO, true, false, ""});
    }
    std::string_view unit_title() const override { return title_; }
    ug_base* unit() const override { return unit_; }
    int document_plug_count() const override { return static_cast<int>(plugs_.size()); }
    ug_document_plug document_plug(int index) const override {
        return plugs_[static_cast<size_t>(index)];
    }
    void request_gui_refresh() override {}

    ug_base* unit_ = nullptr;

private:
    std::string title_;
    std::vector<ug_document_plug> plugs_;
};

class NoContainer : public ug_container_link {
public:
    ug_base* create_adder(int) override { return nullptr; }
    ug_base* find_or_create_io_module() override { return nullptr; }
    Voice* voice_of(int) override { return nullptr; }
};

class EndpointEngine {
public:
    // host_block: the block size the host announced (sets the engine block and the ring).
    EndpointEngine(int inputs, int outputs, int host_block, bool wire_midi = true)
        : in_module_("VST Input", DR_OUT, inputs), out_module_("VST Output", DR_IN, outputs) {
        host_.block_frames = host_block;
        master_ = std::make_unique<VlAudioMaster>(&host_);
        master_->SetHostBlockSize(host_block);
        in_ = make<ug_vst_in>(in_module_);
        out_ = make<ug_vst_out>(out_module_);
        for (int k = 0; k < std::min(inputs, outputs); ++k)
            ug_base::connect_plugs(in_->get_plug(k + 1), out_->get_plug(k + 1));
        if (wire_midi)
            ug_base::connect_plugs(in_->get_plug(0), out_->get_plug(0));
    }
    ~EndpointEngine() { stop(); }

    void start() {
        std::vector<ug_base*> units{in_.get(), out_.get()};
        compute_sort_order(units);
        std::stable_sort(units.begin(), units.end(),
                         [](ug_base* a, ug_base* b) { return a->sort_order() < b->sort_order(); });
        master_->Start(units);
        master_->SetRunning(true);
    }
    void stop() {
        if (out_ && out_->is_open())
            out_->close();
        if (in_ && in_->is_open())
            in_->close();
    }

    VlAudioMaster& master() { return *master_; }
    EndpointHost& host() { return host_; }
    ug_vst_in* input() { return in_.get(); }
    ug_vst_out* output() { return out_.get(); }

private:
    template <class Unit>
    std::unique_ptr<Unit> make(EndpointModule& module) {
        auto unit = std::make_unique<Unit>();
        unit->set_container(&container_);
        unit->setup_plugs(&module, master_.get());
        module.unit_ = unit.get();
        return unit;
    }

    EndpointHost host_;
    NoContainer container_;
    EndpointModule in_module_;
    EndpointModule out_module_;
    std::unique_ptr<VlAudioMaster> master_;
    std::unique_ptr<ug_vst_in> in_;
    std::unique_ptr<ug_vst_out> out_;
};

}  // namespace plugin_test
