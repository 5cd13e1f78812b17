// "Monostable": a pulse of 5 V on each rising edge of the logic input (above 3.333 V, falling
// again below 1.667 V), lasting "Pulse Length" (10 V = 1 s, at least one sample). Edges during
// a pulse are ignored: it is neither retriggered nor lengthened. The output changes only at the
// pulse's start and end, each announced as one change at its exact sample. A static input
// lets the unit rest one engine block after the last change; a pulse longer than an engine
// block is ended by a timed call, so a resting unit still ends it on time.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class ug_monostable : public ug_base {
public:
    static constexpr int kSignalPlug = 0;
    static constexpr int kPulseLengthPlug = 1;
    static constexpr int kOutputPlug = 2;
    static constexpr float kPulseLevel = 0.5f;
    static constexpr sample_time kNoPulse = -1;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Base open, then the routine, counting down to rest while the input is static.
    void open() override;
    // Only "Signal in" counts: streaming runs the routine; a static value is looked at at once.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    std::string_view unit_class_name() const override { return "ug_monostable"; }

    // Samples of a pulse for a "Pulse Length" value: value x sample rate, at least 1 (a NaN
    // counts as 1), at most kLongestPulse.
    static double pulse_samples(float length_value, double sample_rate_hz);
    // About 66 years at 44.1 kHz: keeps the pulse end far inside the clock's range.
    static constexpr double kLongestPulse = 9.2e13;

    void sub_process(int start_offset, int sample_count);

    sample_time pulse_end() const { return pulse_end_; }
    bool gate() const { return gate_ != 0; }
    float output_value() const { return output_value_; }

private:
    // At the unit's clock: the gate follows the input; a rising gate without a pulse starts one.
    void edge_step();
    // At the unit's clock: the pulse is over.
    void pulse_end_step();
    // The timed call: ends the pulse when it is due (the routine may have ended it already).
    void end_pulse_when_due();
    void install_routine();

    float* in_ = nullptr;
    float* out_ = nullptr;
    sample_time pulse_end_ = kNoPulse;
    uint8_t gate_ = 0;
    float output_value_ = 0.0f;
    state_type input_state_ = ST_STOP;
    // Clock of the last countdown reset.
    sample_time countdown_from_ = 0;
};
