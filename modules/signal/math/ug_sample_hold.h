// "Sample and Hold": takes the "Audio" sample at the first "Hold" sample above 0 V after at
// least one sample at or below 0 V, and holds it (no hysteresis). A hold input that is high
// from the start takes nothing until it has been low; before the first sample the output is 0.
// The output state follows the hold input: a new audio value shows only at the next edge.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class ug_sample_hold : public ug_base {
public:
    static constexpr int kAudioPlug = 0;
    static constexpr int kHoldPlug = 1;
    static constexpr int kOutputPlug = 2;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Base open, then the one routine.
    void open() override;
    // Only "Hold" matters: the output announces its state.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    std::string_view unit_class_name() const override { return "ug_sample_hold"; }

    void sub_process(int start_offset, int sample_count);

    bool armed() const { return armed_; }
    float held_value() const { return held_; }

private:
    float* audio_ = nullptr;
    float* hold_ = nullptr;
    float* out_ = nullptr;
    bool armed_ = false;
    float held_ = 0.0f;
};
