// "Peak Follower": a one-pole follower of the input's magnitude that rises at the "Attack" rate
// and falls at the "Decay" rate (time constant = rate volts x 1 ms). It never sleeps and its
// output always streams. A non-finite input sample leaves the level as it was, so one bad
// sample cannot hold the follower at NaN or infinity for ever.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class ug_peak_det : public ug_base {
public:
    static constexpr int kSignalPlug = 0;
    static constexpr int kAttackPlug = 1;
    static constexpr int kDecayPlug = 2;
    static constexpr int kOutputPlug = 3;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Base open, stored coefficients from the rates as they are, and the output streams.
    void open() override;
    // A new "Attack" or "Decay" forms its coefficient again; then the routine follows whether
    // either rate streams.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    std::string_view unit_class_name() const override { return "ug_peak_det"; }

    // e^(-100 / (sample rate x rate)), the rate at least 0.001 (NaN counts as 0.001).
    static float coefficient(float rate, double sample_rate_hz);
    // One step of the follower from level towards the magnitude of in.
    static float follow(float level, float in, float attack, float decay);

    float level() const { return level_; }
    float attack_coefficient() const { return attack_coefficient_; }
    float decay_coefficient() const { return decay_coefficient_; }

    // Coefficients from the rate inputs at every sample.
    void sub_process_modulated(int start_offset, int sample_count);
    // The stored coefficients.
    void sub_process_fixed(int start_offset, int sample_count);

private:
    float level_ = 0.0f;
    float* in_ = nullptr;
    float* attack_ = nullptr;
    float* decay_ = nullptr;
    float* out_ = nullptr;
    float attack_coefficient_ = 0.0f;
    float decay_coefficient_ = 0.0f;
};
