// A headless engine around one filter unit: a scripted audio source on "Signal" (and, when a
// test asks, on any other audio input), a probe that records the filter's output and the states
// it announces, the named lookup tables, and measurements of what the probe heard (the gain of
// a sine by a least-squares fit, the pole of a one-pole from its step response).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/lookup_table.h"
#include "engine/test_units.h"
#include "engine/ug_base.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"

namespace filter_test {

using engine_test::test_engine;

inline constexpr float kVolt = 0.1f;  // one volt in sample units
inline constexpr double kPi = 3.14159265358979323846;

// An audio source that follows a script of segments, each from an exact sample on: a held value
// (announced as one change, then the source sleeps), a steady value announced as streaming, a
// sine, or a linear ramp. The script is written before the engine starts.
class scripted_source : public ug_base {
public:
    static constexpr int32_t kSegmentEvent = 100;  // parm1: index of the segment that begins

    enum class shape { hold, steady, sine, ramp };
    struct segment {
        sample_time start;
        shape kind;
        float value;         // sample units: the held value, the sine's amplitude, the ramp's start
        double hz_or_slope;  // the sine's frequency, or the ramp's change per sample
    };

    float* out_ = nullptr;
    std::vector<segment> script_;

    void hold(sample_time at, float volts) {
        script_.push_back({at, shape::hold, volts * kVolt, 0});
    }
    void steady(sample_time at, float volts) {
        script_.push_back({at, shape::steady, volts * kVolt, 0});
    }
    void sine(sample_time at, float amplitude_volts, double hz) {
        script_.push_back({at, shape::sine, amplitude_volts * kVolt, hz});
    }
    void ramp(sample_time at, float start_volts, double volts_per_sample) {
        script_.push_back({at, shape::ramp, start_volts * kVolt, volts_per_sample * kVolt});
    }
    // The value the source writes at sample time t (what a test expects on the input).
    float value_at(sample_time t) const {
        const segment* now = nullptr;
        for (const segment& s : script_) {
            if (s.start <= t) {
                now = &s;
            }
        }
        return now ? value_of(*now, t) : 0.0f;
    }

    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0u, "", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<scripted_source>();
    }
    std::string_view unit_class_name() const override { return "scripted_source"; }

    void open() override {
        ug_base::open();
        if (script_.empty() || script_.front().start > 0) {
            script_.insert(script_.begin(), segment{0, shape::hold, 0.0f, 0});
        }
        begin(0);
        for (size_t i = 1; i < script_.size(); ++i) {
            queue_event(script_[i].start, kSegmentEvent, static_cast<intptr_t>(i));
        }
    }
    void handle_event(ug_event* event) override {
        if (event->event_type == kSegmentEvent) {
            begin(static_cast<size_t>(event->parm1));
            return;
        }
        ug_base::handle_event(event);
    }

    void sub_process_hold(int offset, int count) {
        std::fill_n(out_ + offset, count, current_.value);
        count_down_static(count);
    }
    void sub_process_shape(int offset, int count) {
        for (int i = 0; i < count; ++i) {
            out_[offset + i] = value_of(current_, clock() + i);
        }
    }

private:
    float value_of(const segment& s, sample_time t) const {
        const double n = static_cast<double>(t - s.start);
        switch (s.kind) {
            case shape::sine:
                return static_cast<float>(s.value *
                                          std::sin(2.0 * kPi * s.hz_or_slope * n / sample_rate()));
            case shape::ramp:
                return static_cast<float>(s.value + s.hz_or_slope * n);
            default:
                return s.value;
        }
    }

private:
    void begin(size_t index) {
        current_ = script_[index];
        if (current_.kind == shape::hold) {
            reset_sleep_countdown();
            set_process_routine(&scripted_source::sub_process_hold);
            get_plug(0)->TransmitState(clock(), ST_ONE_OFF);
        } else {
            set_process_routine(&scripted_source::sub_process_shape);
            get_plug(0)->TransmitState(clock(), ST_RUN);
        }
    }

    segment current_{0, shape::hold, 0.0f, 0};
};

// Records every sample of its input and every state announced to it. Never sleeps.
class output_probe : public ug_base {
public:
    static constexpr size_t kCapacity = size_t{1} << 19;  // about 11 s at 48 kHz

    float* in_ = nullptr;
    std::vector<float> samples_;
    std::vector<std::pair<sample_time, int>> states_;  // (time stamp, announced state)

    output_probe() {
        samples_.reserve(kCapacity);
        states_.reserve(1024);
        set_process_routine(&output_probe::sub_process);
    }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "In", DR_IN, DT_AUDIO, "0", "", 0u, "", &in_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<output_probe>();
    }
    std::string_view unit_class_name() const override { return "output_probe"; }
    bool can_sleep() const override { return false; }
    void handle_event(ug_event* event) override {
        if (event->event_type == UET_STAT_CHANGE && states_.size() < states_.capacity()) {
            states_.emplace_back(event->time_stamp, static_cast<int>(event->parm1));
        }
        ug_base::handle_event(event);
    }
    void sub_process(int offset, int count) {
        for (int i = 0; i < count && samples_.size() < samples_.capacity(); ++i) {
            samples_.push_back(in_[offset + i]);
        }
    }
};

// One filter of type Filter with its source, probe and tables on a running engine.
template <class Filter>
class filter_bench {
public:
    explicit filter_bench(double sample_rate_hz = 44100.0, int host_block = 64)
        : engine_(host_block), rate_(sample_rate_hz), host_block_(host_block) {
        engine_.master().SetSampleRate(sample_rate_hz);
        engine_.master().SetLookupTables(&tables_);
        filter_ = engine_.add<Filter>();
        signal_ = engine_.add<scripted_source>();
        probe_ = engine_.add<output_probe>();
        test_engine::wire(signal_, 0, filter_, Filter::kSignalPlug);
        test_engine::wire(filter_, Filter::kOutputPlug, probe_, 0);
    }
    // A fixed value for an unwired input or parameter, as a document would give it (volts for
    // audio inputs, the choice number for lists). While running it arrives at the next block.
    bool set(int plug, std::string_view text) {
        return filter_->get_plug(plug)->SetValueFromText(text);
    }
    // A scripted source on another audio input.
    scripted_source* drive(int plug) {
        auto* source = engine_.add<scripted_source>();
        test_engine::wire(source, 0, filter_, plug);
        return source;
    }
    void start() { engine_.start(); }
    // Runs whole host blocks until at least `samples` more have been produced.
    void run(sample_time samples) {
        for (sample_time done = 0; done < samples; done += host_block_) {
            engine_.run(host_block_);
        }
    }
    // Runs until the engine clock reaches t (in whole host blocks).
    void run_until(sample_time t) {
        while (engine_.master().Clock() < t) {
            engine_.run(host_block_);
        }
    }
    sample_time clock() { return engine_.master().Clock(); }

    Filter& filter() { return *filter_; }
    scripted_source& signal() { return *signal_; }
    const std::vector<float>& out() const { return probe_->samples_; }
    float out(sample_time t) const { return probe_->samples_.at(static_cast<size_t>(t)); }
    // States the filter announced on its output after the probe's own first look.
    std::vector<std::pair<sample_time, int>> announced() const {
        std::vector<std::pair<sample_time, int>> found = probe_->states_;
        if (!found.empty()) {
            found.erase(found.begin());
        }
        return found;
    }
    double rate() const { return rate_; }
    int block() { return engine_.master().BlockSize(); }
    LookupTableRegistry& tables() { return tables_; }
    test_engine& engine() { return engine_; }

private:
    LookupTableRegistry tables_;
    test_engine engine_;
    double rate_;
    int host_block_;
    Filter* filter_ = nullptr;
    scripted_source* signal_ = nullptr;
    output_probe* probe_ = nullptr;
};

// The amplitude of the component at hz in samples [from, to) of y, by a least-squares fit of
// a sine, a cosine and an offset (no window, so partial periods cost nothing).
inline double sine_amplitude(const std::vector<float>& y, size_t from, size_t to, double hz,
                             double sample_rate_hz) {
    double ss = 0, sc = 0, s1 = 0, cc = 0, c1 = 0, n = 0, ys = 0, yc = 0, y1 = 0;
    const double w = 2.0 * kPi * hz / sample_rate_hz;
    for (size_t i = from; i < to; ++i) {
        const double s = std::sin(w * static_cast<double>(i));
        const double c = std::cos(w * static_cast<double>(i));
        const double v = y[i];
        ss += s * s;
        sc += s * c;
        s1 += s;
        cc += c * c;
        c1 += c;
        n += 1.0;
        ys += v * s;
        yc += v * c;
        y1 += v;
    }
    // Solve [ss sc s1; sc cc c1; s1 c1 n] x = [ys yc y1] by Cramer's rule.
    auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h,
                   double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    const double d = det3(ss, sc, s1, sc, cc, c1, s1, c1, n);
    const double a = det3(ys, sc, s1, yc, cc, c1, y1, c1, n) / d;
    const double b = det3(ss, ys, s1, sc, yc, c1, s1, y1, n) / d;
    return std::hypot(a, b);
}

inline double to_db(double gain) {
    return 20.0 * std::log10(gain);
}

inline bool is_subnormal(float v) {
    return std::fpclassify(v) == FP_SUBNORMAL;
}

// Counts the samples in [from, to) that are not finite or are subnormal.
inline size_t count_bad_samples(const std::vector<float>& y, size_t from, size_t to) {
    size_t bad = 0;
    for (size_t i = from; i < to && i < y.size(); ++i) {
        if (!std::isfinite(y[i]) || is_subnormal(y[i])) {
            ++bad;
        }
    }
    return bad;
}

}  // namespace filter_test
