// For the tests of the "VST Plugin" unit and module: a scripted plug-in that lives in the test
// program (loaded through its entry function), and a headless engine that runs the unit with
// sources and recorders wired to it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/connector.h"
#include "engine/engine_host.h"
#include "engine/processing_order.h"
#include "engine/test_units.h"
#include "engine/ug_container_link.h"
#include "engine/vl_audio_master.h"
#include "platform/vst2/aeffect.h"
#include "platform/vst2/vst_events.h"

namespace vst_rig {

// What the scripted plug-in is and what it saw. One instance at a time (tests run in turn).
struct ScriptedPlugin {
    struct Received {
        int32_t delta;
        uint8_t status, data1, data2;
    };
    // Set before loading.
    int32_t inputs = 2;
    int32_t outputs = 2;
    int32_t params = 4;
    int32_t programs = 3;
    bool can_replace = true;
    bool chunks = false;
    bool sends_midi = true;
    int32_t unique_id = 0x53637254;  // "ScrT"
    std::string name = "Scripted";
    std::vector<std::string> param_names = {"Cutoff", "Resonance", "", "Drive"};
    // Behaviour while processing.
    bool throw_in_process = false;
    bool accumulating_adds_into_replacing = false;  // processReplacing adds instead of replacing
    std::vector<vl::VstMidiEvent> send_back;        // sent to the host from every process call
    bool send_sysex = false;
    bool ask_time = false;  // asks the host for its time in every process call

    // Seen.
    std::vector<Received> received;
    std::vector<int32_t> process_frames;   // frames of each call
    std::vector<bool> process_replacing;   // which entry served each call
    std::vector<double> sample_positions;  // what each time request answered (-1: none)
    std::vector<float> values;
    int current_program = 0;
    std::vector<std::string> program_names;
    int resumes = 0;
    int suspends = 0;
    int32_t block_size = 0;
    float sample_rate = 0;
    std::vector<uint8_t> chunk;

    vl::AEffect effect{};
    vl::HostCallback host = nullptr;

    // The sample each output writes: input x 2 + channel / 4.
    static float Output(float input, int channel) { return input * 2.0f + 0.25f * channel; }
};

ScriptedPlugin& scripted();
// Resets the scripted plug-in's description and what it saw.
void reset_scripted();
// The entry function of the scripted plug-in.
vl::AEffect* scripted_entry(vl::HostCallback host);

// A headless engine for units that are not made by the engine builder.
class Rig : public ug_container_link {
public:
    explicit Rig(int host_block = 64, double rate = 44100.0, VlEngineHost* host = nullptr)
        : master_(std::make_unique<VlAudioMaster>(host)) {
        master_->SetHostBlockSize(host_block);
        master_->SetSampleRate(rate);
    }
    ~Rig() override {
        if (started_)
            stop();
        units_.clear();
        master_.reset();
    }

    template <class Unit>
    Unit* add() {
        auto unit = std::make_unique<Unit>();
        Unit* raw = unit.get();
        unit->set_audio_master(master_.get());
        unit->set_container(this);
        unit->create_plugs_from_pins();
        units_.push_back(std::move(unit));
        return raw;
    }
    // A unit whose plugs are made already.
    template <class Unit>
    Unit* adopt(std::unique_ptr<Unit> unit) {
        Unit* raw = unit.get();
        unit->set_audio_master(master_.get());
        unit->set_container(this);
        units_.push_back(std::move(unit));
        return raw;
    }
    static connector* wire(ug_base* from, int out, ug_base* to, int in) {
        return ug_base::connect_plugs(from->get_plug(out), to->get_plug(in));
    }
    void start() {
        std::vector<ug_base*> all;
        for (const auto& unit : units_)
            all.push_back(unit.get());
        compute_sort_order(all);
        std::stable_sort(all.begin(), all.end(),
                         [](ug_base* a, ug_base* b) { return a->sort_order() < b->sort_order(); });
        master_->Start(all);
        master_->SetRunning(true);
        started_ = true;
    }
    void run(int samples) { master_->Process(samples); }
    void stop() {
        master_->SetRunning(false);
        for (const auto& unit : units_)
            unit->close();
        started_ = false;
    }

    ug_base* create_adder(int) override { return nullptr; }
    ug_base* find_or_create_io_module() override {
        if (io_module_ == nullptr)
            io_module_ = add<engine_test::test_io_module>();
        return io_module_;
    }
    Voice* voice_of(int) override { return nullptr; }

    VlAudioMaster& master() { return *master_; }

private:
    std::unique_ptr<VlAudioMaster> master_;
    std::vector<std::unique_ptr<ug_base>> units_;
    ug_base* io_module_ = nullptr;
    bool started_ = false;
};

}  // namespace vst_rig
