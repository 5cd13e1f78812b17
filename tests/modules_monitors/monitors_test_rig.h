// Stand-ins for the monitor and patch-evolver tests: a console that collects the printed lines
// through the real line ring, a MIDI source that pushes messages at exact samples, a small
// instrument that answers the test note with a sine, and an engine whose units live in the
// container's first voice (where the evolver looks for its trigger).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/connector.h"
#include "engine/engine_host.h"
#include "engine/midi_ring.h"
#include "engine/processing_order.h"
#include "engine/test_units.h"
#include "engine/ug_base.h"
#include "engine/ug_container_link.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "engine/voice.h"
#include "modules/control/monitors/monitor_line_ring.h"

namespace monitors_test {

inline uint32_t msg(int status, int data1 = 0, int data2 = 0) {
    return pack_midi(static_cast<uint8_t>(status), static_cast<uint8_t>(data1),
                     static_cast<uint8_t>(data2));
}

// The console side: every line that reached the ring, in order.
class console {
public:
    monitor_line_ring ring_;
    std::vector<std::string> lines_;

    // What the console would show after its refresh.
    const std::vector<std::string>& drain() {
        std::string line;
        while (ring_.take(line)) {
            lines_.push_back(line);
        }
        return lines_;
    }
};

// Pushes scripted messages into its ring at their own times, waking the readers.
class scripted_midi_source : public ug_base {
public:
    midi_output ring_;
    std::vector<midi_msg> script_;
    size_t next_ = 0;

    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&ring_, "MIDI Out", DR_OUT, DT_MIDI, "", "", 0u, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<scripted_midi_source>();
    }
    bool can_sleep() const override { return false; }
    void send(sample_time at, uint32_t message) { script_.push_back({at, 0, message}); }
    void run_block(int count) override {
        const sample_time end = clock() + count;
        bool pushed = false;
        while (next_ < script_.size() && script_[next_].time < end) {
            ring_.push(script_[next_++]);
            pushed = true;
        }
        if (pushed) {
            get_plug(0)->WakeDownstream();
        }
        ug_base::run_block(count);
    }
};

// An instrument: while a note is held it plays amplitude x sin(2 pi x bin x n / 1024), n
// counted from the note-on, so the tone sits exactly on an FFT bin. It records every message.
class tone_synth : public ug_base {
public:
    midi_input reader_;
    float* out_ = nullptr;
    int bin_ = 100;
    float amplitude_ = 0.25f;
    std::vector<std::pair<sample_time, uint32_t>> received_;

    tone_synth() {
        received_.reserve(64);
        set_process_routine(&tone_synth::sub_process);
    }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&reader_, "MIDI In", DR_IN, DT_MIDI, "", "", 0u, "");
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "", "", 0u, "", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<tone_synth>();
    }
    bool can_sleep() const override { return false; }
    void open() override {
        ug_base::open();
        get_plug(1)->TransmitState(clock(), ST_RUN);
    }
    void run_block(int count) override {
        queue_midi(reader_, -1, 0);
        ug_base::run_block(count);
    }
    void handle_event(ug_event* event) override {
        if (event->event_type != UET_MIDI) {
            ug_base::handle_event(event);
            return;
        }
        const auto message = static_cast<uint32_t>(event->parm1);
        if (received_.size() < received_.capacity()) {
            received_.emplace_back(event->time_stamp, message);
        }
        const bool note_on = (message & 0xF0) == 0x90 && ((message >> 16) & 0x7F) != 0;
        playing_ = note_on;
        if (note_on) {
            onset_ = clock();
        }
    }
    void sub_process(int offset, int count) {
        for (int i = 0; i < count; ++i) {
            const double n = static_cast<double>(clock() + i - onset_);
            out_[offset + i] =
                playing_ ? amplitude_ *
                               static_cast<float>(std::sin(6.283185307179586 * bin_ * n / 1024.0))
                         : 0.0f;
        }
    }

private:
    bool playing_ = false;
    sample_time onset_ = 0;
};

// Units held by the first voice of a stand-in container, wired and run on a real audio master.
class voice_engine : public ug_container_link {
public:
    explicit voice_engine(int host_block_size = 64, VlEngineHost* host = nullptr)
        : master_(std::make_unique<VlAudioMaster>(host)), voice_(std::make_unique<Voice>(0)) {
        master_->SetHostBlockSize(host_block_size);
        master_->SetSampleRate(44100.0);
    }
    ~voice_engine() override {
        voice_.reset();
        master_.reset();
    }

    template <class Unit>
    Unit* add() {
        auto unit = std::make_unique<Unit>();
        unit->set_audio_master(master_.get());
        unit->set_container(this);
        unit->create_plugs_from_pins();
        return static_cast<Unit*>(voice_->AddUnit(std::move(unit)));
    }
    static connector* wire(ug_base* from, int out, ug_base* to, int in) {
        return ug_base::connect_plugs(from->get_plug(out), to->get_plug(in));
    }
    void start() {
        std::vector<ug_base*> all;
        for (const auto& unit : voice_->units()) {
            all.push_back(unit.get());
        }
        compute_sort_order(all);
        std::stable_sort(all.begin(), all.end(),
                         [](ug_base* a, ug_base* b) { return a->sort_order() < b->sort_order(); });
        master_->Start(all);
        master_->SetRunning(true);
    }
    // Host blocks of the engine's host block size until `samples` more have run (or the engine
    // stopped).
    void run(sample_time samples, int host_block = 64) {
        while (samples > 0) {
            const int n = static_cast<int>(std::min<sample_time>(samples, host_block));
            if (!master_->Process(n)) {
                return;
            }
            samples -= n;
        }
    }
    sample_time clock() const { return master_->Clock(); }

    ug_base* create_adder(int) override { return nullptr; }
    ug_base* find_or_create_io_module() override {
        if (!io_module_) {
            io_module_ = add<engine_test::test_io_module>();
        }
        return io_module_;
    }
    Voice* voice_of(int voice_id) override { return voice_id == 0 ? voice_.get() : nullptr; }

    VlAudioMaster& master() { return *master_; }

private:
    std::unique_ptr<VlAudioMaster> master_;
    std::unique_ptr<Voice> voice_;
    ug_base* io_module_ = nullptr;
};

// A host that keeps the messages the engine shows the user.
class message_host : public VlEngineHost {
public:
    std::vector<std::string> shown_;
    void show_user_message(std::string_view text) override { shown_.emplace_back(text); }
};

}  // namespace monitors_test
