// Base of the multi-input gates: one "Output" and any number of wired "Input"s, each read as a
// logic level with the two-threshold rule. The output (0 V or 5 V) changes at the exact sample
// where an input level change changes the gate's answer, and the unit sleeps one engine block
// after the last change once no input streams.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ug_base.h"

class ug_logic_gate : public ug_base {
public:
    static constexpr int kOutputPlug = 0;
    static constexpr int kFirstInputPlug = 1;
    static constexpr float kHigh = 0.5f;  // 5 V
    static constexpr float kLow = 0.0f;

    ug_logic_gate();

    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Counts the plugs, then sizes the per-input arrays (all levels low) and takes the answer
    // of all-low inputs as the first output value.
    void setup_audio_plugs() override;
    // The gate's answer for the present input levels: 1 true, 0 false.
    virtual uint8_t gate_function() const = 0;

    void scan_inputs(int start_offset, int sample_count);

    int input_count() const { return input_count_; }
    float output_value() const { return output_value_; }
    state_type max_state() const { return max_state_; }

protected:
    int high_input_count() const;

private:
    void update_output(sample_time time);

    int input_count_ = 0;
    std::vector<uint8_t> input_levels_;
    std::vector<state_type> input_states_;
    state_type max_state_ = ST_STOP;
    std::vector<const float*> input_pointers_;
    float output_value_ = kLow;
    float* output_samples_ = nullptr;
};
