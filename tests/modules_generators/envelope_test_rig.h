// A headless engine around one envelope unit: scripted sources on any of its audio inputs
// (held values that change at exact samples, or values that stream), pin values set as the
// document would set them, and a probe that records every output sample and every state the
// envelope announced. The engine runs host blocks of a chosen size at 44.1 kHz.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/connector.h"
#include "engine/test_units.h"
#include "engine/ug_base.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "modules/signal/generators/ug_adsr.h"
#include "modules/signal/generators/ug_envelope.h"

namespace envelope_test {

using engine_test::test_engine;

inline constexpr float kVolt = 0.1f;  // one volt in sample units
inline constexpr double kSampleRate = 44100.0;

// Full-scale ramp lengths at 44.1 kHz, worked out from 2^(V - 6.6667) s and the single-precision
// step: 1 / (T x SR) rounded to float, the distance over it rounded to float, then truncated.
struct law_case {
    int volts;
    int full_scale_samples;
};
inline constexpr law_case kFullScaleLengths[] = {
    {0, 434},   {1, 868},   {2, 1736},  {3, 3472},   {4, 6945},
    {5, 13890}, {6, 27781}, {7, 55562}, {8, 111125}, {10, 444500},
};

// One step of a script: from `start` on the output is `value`; held (announced as one change,
// then the source sleeps) or streaming (announced ST_RUN, so receivers must read every sample).
struct step {
    sample_time start;
    float value;
    bool streams = false;
};

class envelope_script_source : public ug_base {
public:
    static constexpr int32_t kStepEvent = 100;  // parm1: index of the step that begins

    float* out_ = nullptr;
    std::vector<step> steps_;

    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0u, "", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<envelope_script_source>();
    }
    std::string_view unit_class_name() const override { return "envelope_script_source"; }

    void open() override {
        ug_base::open();
        set_process_routine(&envelope_script_source::sub_process_hold);
        for (size_t i = 0; i < steps_.size(); ++i) {
            queue_event(steps_[i].start, kStepEvent, static_cast<intptr_t>(i));
        }
    }
    void handle_event(ug_event* event) override {
        if (event->event_type != kStepEvent) {
            ug_base::handle_event(event);
            return;
        }
        const step& s = steps_.at(static_cast<size_t>(event->parm1));
        value_ = s.value;
        if (s.streams) {
            set_process_routine(&envelope_script_source::sub_process_stream);
            get_plug(0)->TransmitState(clock(), ST_RUN);
        } else {
            reset_sleep_countdown();
            set_process_routine(&envelope_script_source::sub_process_hold);
            get_plug(0)->TransmitState(clock(), ST_ONE_OFF);
        }
    }
    void sub_process_stream(int offset, int count) {
        for (int i = 0; i < count; ++i) {
            out_[offset + i] = value_;
        }
    }
    void sub_process_hold(int offset, int count) {
        for (int i = 0; i < count; ++i) {
            out_[offset + i] = value_;
        }
        count_down_static(count);
    }

private:
    float value_ = 0.0f;
};

// Records its input sample by sample and the states announced to it. Never sleeps.
class envelope_probe : public ug_base {
public:
    struct announcement {
        sample_time time;
        state_type state;
        bool operator==(const announcement&) const = default;
    };
    float* in_ = nullptr;
    std::vector<float> samples_;
    std::vector<announcement> states_;

    envelope_probe() {
        samples_.reserve(1 << 20);
        states_.reserve(4096);
        set_process_routine(&envelope_probe::sub_process);
    }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "In", DR_IN, DT_AUDIO, "0", "", 0u, "", &in_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<envelope_probe>();
    }
    std::string_view unit_class_name() const override { return "envelope_probe"; }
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
};

// The engine, one envelope of type Env, its probe and the scripted sources.
template <class Env>
class envelope_rig {
public:
    explicit envelope_rig(int host_block_size = 64)
        : engine_(host_block_size), host_block_(host_block_size) {
        envelope_ = engine_.add<Env>();
        probe_ = engine_.add<envelope_probe>();
        test_engine::wire(envelope_, Env::kSignalOutPlug, probe_, 0);
    }

    Env* envelope() { return envelope_; }
    envelope_probe* probe() { return probe_; }
    test_engine& engine() { return engine_; }

    // Every input that no script feeds takes its pin's default, as the document would give it.
    void apply_defaults() {
        std::vector<InterfaceObject> pins;
        envelope_->describe_plugs(pins);
        for (size_t i = 0; i < pins.size(); ++i) {
            UPlug* plug = envelope_->get_plug(static_cast<int>(i));
            if (pins[i].Direction() == DR_IN && plug && !plug->IsConnected()) {
                plug->SetValueFromText(pins[i].DefaultText());
            }
        }
    }
    // A value typed into the document for an input (volts for audio pins); an input that a
    // script feeds keeps the script.
    void set_value(int pin, double value) {
        UPlug* input = envelope_->get_plug(pin);
        if (!input->HasRealSource()) {
            input->SetValueFromText(number_text(value));
        }
    }
    // A source on an input that plays the script (values in sample units); it replaces a value
    // set before.
    envelope_script_source* script(int pin, std::vector<step> steps) {
        UPlug* input = envelope_->get_plug(pin);
        while (input->IsConnected()) {
            connector::disconnect(input->connectors().front());
        }
        auto* source = engine_.add<envelope_script_source>();
        source->steps_ = std::move(steps);
        test_engine::wire(source, 0, envelope_, pin);
        return source;
    }
    // A gate from 0 V that steps to 5 V at `rise` (and back to 0 V at `fall` when given).
    envelope_script_source* gate(sample_time rise, sample_time fall = -1) {
        std::vector<step> steps = {{0, 0.0f}, {rise, 5 * kVolt}};
        if (fall >= 0) {
            steps.push_back({fall, 0.0f});
        }
        return script(Env::kGatePlug, steps);
    }

    void start() { engine_.start(); }
    // Runs whole host blocks until at least `samples` samples have been rendered in all.
    void render(sample_time samples) {
        while (rendered_ < samples) {
            engine_.run(host_block_);
            rendered_ += host_block_;
        }
    }
    float out(sample_time t) const { return probe_->samples_.at(static_cast<size_t>(t)); }
    const std::vector<float>& output() const { return probe_->samples_; }
    // The first sample at or after `from` whose value differs from the one before it.
    sample_time next_change(sample_time from) const {
        for (sample_time t = std::max<sample_time>(from, 1);
             t < static_cast<sample_time>(output().size()); ++t) {
            if (out(t) != out(t - 1)) {
                return t;
            }
        }
        return -1;
    }

private:
    static std::string number_text(double value) {
        if (value == std::floor(value)) {
            return std::to_string(static_cast<long long>(value));
        }
        return std::to_string(value);
    }

    test_engine engine_;
    int host_block_;
    sample_time rendered_ = 0;
    Env* envelope_ = nullptr;
    envelope_probe* probe_ = nullptr;
};

// Ramp arithmetic of the envelopes, worked out the way the units do it.
inline float increment(float volts) {
    return ug_envelope::increment_for_rate(volts * kVolt, kSampleRate);
}

// Samples of a ramp from `from` to `to` at a rate of `volts`: the distance over the step,
// rounded to single precision and truncated, at least 1.
inline int ramp_samples(float from, float to, float volts) {
    const float step = std::copysign(increment(volts), to - from);
    const double quotient = (static_cast<double>(to) - from) / step;
    return std::max(1, static_cast<int>(static_cast<float>(quotient)));
}

// Level after `done` samples of a static ramp from `from` at a rate of `volts` towards `to`.
inline float level_after(float from, float to, float volts, int done) {
    return from + std::copysign(increment(volts), to - from) * static_cast<float>(done);
}

// All ADSR pins from volts; no gate.
template <class Rig>
void set_adsr(Rig& rig, double attack, double decay, double sustain, double release,
              double overall = 10.0) {
    rig.set_value(ug_adsr::kAttackPlug, attack);
    rig.set_value(ug_adsr::kDecayPlug, decay);
    rig.set_value(ug_adsr::kSustainPlug, sustain);
    rig.set_value(ug_adsr::kReleasePlug, release);
    rig.set_value(ug_adsr::kOverallLevelPlug, overall);
}

}  // namespace envelope_test
