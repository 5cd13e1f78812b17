// Base of the units that map one audio input to one audio output sample by sample with a pure
// function ("Inverter", "Rectifier", "Ceil", "Floor", "Denormal Cleaner", "Denormal Detector").
// It owns the two plugs, the choice between streaming and static processing and the sleep
// rule; a subclass supplies process_block only. A static input still passes through the
// function for one engine block after its last change, so the change reaches the output, and
// then the unit sleeps until the input changes again.
#pragma once

#include <vector>

#include "engine/ug_base.h"

class ug_generic_1_1 : public ug_base {
public:
    static constexpr int kInputPlug = 0;
    static constexpr int kOutputPlug = 1;

    // "Signal in" and "Signal Out".
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Starts processing every block until the first state change says the input is static.
    void open() override;
    // Audio thread: the output announces the input's state unchanged.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;

    // Output samples from the input samples at the same positions.
    virtual void process_block(int start_offset, int sample_count) = 0;

    // process_block while the countdown of one engine block runs out.
    void sub_process_counting(int start_offset, int sample_count);

protected:
    // For subclasses with a state rule of their own: process every block from now on.
    void install_process_block() { set_process_routine(&ug_generic_1_1::process_block); }

    float* in_ = nullptr;
    float* out_ = nullptr;
};
