// A headless engine for the signal-module tests: the application's named tables, a source whose
// output follows a script (static values and streamed waves switched at exact samples), and a
// sink that records every sample and every state it is told.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/connector.h"
#include "engine/lookup_table.h"
#include "engine/test_units.h"
#include "engine/ug_base.h"
#include "engine/uplug.h"

namespace module_test {

// Output "Out" follows its script: a held value announces ST_ONE_OFF at the sample it starts,
// a wave (a function of the sample clock, in sample units) announces ST_RUN. Before the first
// step of the script it holds 0.
class scripted_source : public ug_base {
public:
    using wave = std::function<float(sample_time)>;
    static constexpr int kApplyStep = 20;

    // Script steps; may be added before the engine starts or between blocks.
    void hold(sample_time at, float value) { add_step({at, false, value, {}}); }
    void stream(sample_time at, wave w) { add_step({at, true, 0.0f, std::move(w)}); }

    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0u, "", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<scripted_source>();
    }
    std::string_view unit_class_name() const override { return "scripted_source"; }
    void open() override {
        ug_base::open();
        set_process_routine(&scripted_source::sub_process_hold);
        for (size_t i = 0; i < steps_.size(); ++i) {
            queue_step(i);
        }
    }
    void on_ui_notify(int code, int value) override {
        if (code != kApplyStep) {
            ug_base::on_ui_notify(code, value);
            return;
        }
        const step& s = steps_[static_cast<size_t>(value)];
        if (s.streams) {
            wave_ = &s.w;
            set_process_routine(&scripted_source::sub_process_stream);
            get_plug(0)->TransmitState(clock(), ST_RUN);
        } else {
            held_ = s.value;
            reset_sleep_countdown();
            set_process_routine(&scripted_source::sub_process_hold);
            get_plug(0)->TransmitState(clock(), ST_ONE_OFF);
        }
    }
    void sub_process_hold(int offset, int count) {
        std::fill_n(out_ + offset, count, held_);
        count_down_static(count);
    }
    void sub_process_stream(int offset, int count) {
        for (int i = 0; i < count; ++i) {
            out_[offset + i] = (*wave_)(clock() + i);
        }
    }

private:
    struct step {
        sample_time at;
        bool streams;
        float value;
        wave w;
    };
    void add_step(step s) {
        steps_.reserve(64);  // pointers into the script stay valid while it grows
        steps_.push_back(std::move(s));
        if (is_open()) {
            queue_step(steps_.size() - 1);
        }
    }
    void queue_step(size_t i) {
        queue_event(steps_[i].at, UET_UI_NOTIFY, kApplyStep, static_cast<intptr_t>(i));
    }

    float* out_ = nullptr;
    float held_ = 0.0f;
    const wave* wave_ = nullptr;
    std::vector<step> steps_;
};

// Records the samples of "In" from clock 0 (sample t at index t) and every state it is told.
// Never sleeps; nothing is allocated while it runs.
class sample_sink : public ug_base {
public:
    struct told {
        sample_time time;
        state_type state;
        bool operator==(const told&) const = default;
    };
    sample_sink() {
        samples_.reserve(1 << 17);
        states_.reserve(1024);
        set_process_routine(&sample_sink::sub_process);
    }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "In", DR_IN, DT_AUDIO, "0", "", 0u, "", &in_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<sample_sink>();
    }
    std::string_view unit_class_name() const override { return "sample_sink"; }
    bool can_sleep() const override { return false; }
    void on_plug_state_change(sample_time time, connector*, state_type state) override {
        if (states_.size() < states_.capacity()) {
            states_.push_back({time, state});
        }
    }
    void sub_process(int offset, int count) {
        for (int i = 0; i < count && samples_.size() < samples_.capacity(); ++i) {
            samples_.push_back(in_[offset + i]);
        }
    }

    float at(sample_time t) const { return samples_.at(static_cast<size_t>(t)); }
    // Samples [from, from + count).
    std::vector<float> span(sample_time from, size_t count) const {
        const auto begin = samples_.begin() + static_cast<std::ptrdiff_t>(from);
        return std::vector<float>(begin, begin + static_cast<std::ptrdiff_t>(count));
    }
    // States told after the first look at time 0.
    std::vector<told> states_after_start() const {
        std::vector<told> found;
        for (const told& t : states_) {
            if (t.time > 0) {
                found.push_back(t);
            }
        }
        return found;
    }
    const std::vector<told>& states() const { return states_; }
    size_t size() const { return samples_.size(); }

private:
    float* in_ = nullptr;
    std::vector<float> samples_;
    std::vector<told> states_;
};

// Units wired on a real audio master with the application's tables, at 44.1 kHz unless told.
class module_engine {
public:
    explicit module_engine(int host_block_size = 64, double sample_rate_hz = 44100.0)
        : engine_(host_block_size) {
        engine_.master().SetLookupTables(&tables_);
        engine_.master().SetSampleRate(sample_rate_hz);
    }

    template <class Unit>
    Unit* add() {
        return engine_.add<Unit>();
    }
    // A source holding `volts` (1 V = 0.1) from the start.
    scripted_source* constant(float volts) {
        auto* s = add<scripted_source>();
        s->hold(0, volts * 0.1f);
        return s;
    }
    // A source streaming a wave from the start (ST_RUN even when the wave is constant).
    scripted_source* streaming(scripted_source::wave w) {
        auto* s = add<scripted_source>();
        s->stream(0, std::move(w));
        return s;
    }
    sample_sink* sink_of(ug_base* unit, int out_plug) {
        auto* sink = add<sample_sink>();
        wire(unit, out_plug, sink, 0);
        return sink;
    }
    static connector* wire(ug_base* from, int out, ug_base* to, int in) {
        return ug_base::connect_plugs(from->get_plug(out), to->get_plug(in));
    }
    // As the document does: the plug takes its value from a parameter (before start) or the
    // parameter announces the new value at the start of the next host block (while running).
    static void set_value(ug_base* unit, int plug, std::string_view text) {
        unit->get_plug(plug)->SetValueFromText(text);
    }
    // As a new document module does: every input and setting that no wire reaches takes its
    // pin's default value.
    static void apply_defaults(ug_base* unit) {
        std::vector<InterfaceObject> pins;
        unit->describe_plugs(pins);
        for (size_t i = 0; i < pins.size() && static_cast<int>(i) < unit->plug_count(); ++i) {
            UPlug* plug = unit->get_plug(static_cast<int>(i));
            if (plug->is_input_side() && !plug->IsConnected() && plug->data_type() != DT_MIDI) {
                plug->SetValueFromText(pins[i].DefaultText());
            }
        }
    }
    void start() { engine_.start(); }
    void run(int samples) { engine_.run(samples); }
    VlAudioMaster& master() { return engine_.master(); }
    LookupTableRegistry& registry() { return tables_; }
    double sample_rate() { return engine_.master().SampleRate(); }

private:
    LookupTableRegistry tables_;  // outlives the units, which borrow its tables
    engine_test::test_engine engine_;
};

}  // namespace module_test
