// Base of the two-input arithmetic units ("Multiply", "Divide", "Subtract", "Level Adj",
// "Ring Modulator", "Quantiser"): picks a routine from which inputs stream, so that work on a
// static input is done once per call, and sleeps one engine block after both inputs have gone
// static. A product may treat a static 0 V on either input as a static 0 V output whatever the
// other input does (the zero short-circuit). Subclasses give the three arithmetic routines and
// their pins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ug_base.h"

class ug_math_base : public ug_base {
public:
    static constexpr int kInput1Plug = 0;
    static constexpr int kInput2Plug = 1;
    static constexpr int kOutputPlug = 2;

    // Audio thread: chooses the routine and announces the output state.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    // Per voice only when both inputs are reached from the note source.
    bool wants_polyphony() const override;

    // --- arithmetic routines of the subclasses, in slot order ---
    virtual void process_both_streaming(int start_offset, int sample_count) = 0;
    // Input 2 holds one value for the call (read at start_offset).
    virtual void process_input2_static(int start_offset, int sample_count) = 0;
    // Input 1 holds one value for the call (read at start_offset).
    virtual void process_input1_static(int start_offset, int sample_count) = 0;

    // Both inputs static (or a product short-circuited): one sample is computed, then held.
    void sub_process_static(int start_offset, int sample_count);
    // Repeats the held sample until one engine block has passed since the last change.
    void sub_process_fill(int start_offset, int sample_count);

    bool zero_short_circuit() const { return zero_short_circuit_; }
    float held_value() const { return held_value_; }

protected:
    explicit ug_math_base(bool zero_short_circuit) : zero_short_circuit_(zero_short_circuit) {}

    // "Input 1", "Input 2" (both "8") and "Output" ("0"), bound to the sample pointers below.
    void describe_two_inputs(std::vector<InterfaceObject>& pins, uint32_t input1_flags,
                             uint32_t input2_flags, std::string input1_description);

    float* in1_ = nullptr;
    float* in2_ = nullptr;
    float* out_ = nullptr;

private:
    bool zero_short_circuit_ = false;
    float held_value_ = 0.0f;
};
