// Base of the clocked logic units (counters, shift register). While any input streams it scans
// every input sample by sample and calls evaluate at the exact sample of a level change, so that
// outputs change from that sample on; otherwise it evaluates once per input change. Outputs are
// smart_outputs in jump mode, so a unit sleeps one engine block after its last output change.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/smart_output.h"
#include "engine/ug_base.h"

class ug_logic_complex : public ug_base {
public:
    static constexpr float kHigh = 0.5f;  // 5 V
    static constexpr float kLow = 0.0f;

    ug_logic_complex();

    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    // Counts the plugs, then sizes the scan's levels (all low) and binds one output generator
    // per audio output in plug order.
    void setup_audio_plugs() override;
    // Reads the inputs at the unit's clock and sets the outputs at that time.
    virtual void evaluate() {}

    void scan_inputs(int start_offset, int sample_count);
    void run_outputs(int start_offset, int sample_count);

    bool streaming() const { return streaming_; }
    int output_count() const { return static_cast<int>(outputs_.size()); }

protected:
    // The input's sample at the unit's clock.
    float input_value(int plug) const;
    // Output `index` (0 = the first audio output) jumps to `value` at the unit's clock.
    void set_output(int index, float value);

private:
    std::vector<smart_output> outputs_;
    std::vector<uint8_t> input_levels_;
    std::vector<const float*> input_pointers_;
    std::vector<int> input_plugs_;  // plug index of each audio input
    bool streaming_ = false;
};
