// The plug-driven envelope engine: every segment has a rate input and either a level input or a
// fixed level, and ramps to that level at the time law of the rate. The "ADSR" and "8 Stage Env"
// modules put fixed sets of pins in front of it; they fill the plug arrays at open.
//
// Time law: a rate input of V volts takes 2^(V - 6.6667) seconds for a full-scale (10 V) level
// change: 9.84 ms at 0 V, 0.315 s at 5 V, 10.08 s at 10 V; part of the range takes that part.
// Audio thread, except construction and open.
#pragma once

#include <array>
#include <string_view>

#include "modules/signal/generators/ug_envelope_base.h"

class ug_envelope : public ug_envelope_base {
public:
    // Plug-driven envelopes never react to program changes.
    ug_envelope();

    // "Gate" finds its edges sample by sample while it streams; a change of "Overall Level" or
    // of the current segment's rate or level re-plans that segment from the current level.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    // The voltages decide everything: a program change leaves the envelope as it is.
    void on_program_change(int channel, int program) override;
    void setup_segment() override;
    std::string_view unit_class_name() const override { return "ug_envelope"; }

    // Seconds of a full-scale ramp for a rate value (1.0 = 10 V); NaN reads as 0 V.
    static double full_scale_seconds(float rate);
    // Level change per sample of a full-scale ramp at this sample rate: 1 / (T x SR), kept
    // within the positive single-precision range so that every rate gives a finite ramp.
    static float increment_for_rate(float rate, double sample_rate_hz);
    // The same at the engine's sample rate.
    float rate_to_increment(float rate) const;

    // --- segment routines of their own ---
    // The rate is read sample by sample.
    void process_streaming_rate(int start_offset, int sample_count);
    // The target is read sample by sample (and the rate too when it streams).
    void process_streaming_level(int start_offset, int sample_count);
    // Holding at a streaming level.
    void process_follow_level(int start_offset, int sample_count);

    UPlug* rate_plug(int segment) const;
    UPlug* level_plug(int segment) const;

protected:
    // Filled by the subclasses at open, before ug_envelope_base::open plans the first segment.
    std::array<float, kMaxSegments> fixed_levels_{};
    std::array<UPlug*, kMaxSegments> rate_plugs_{};
    std::array<UPlug*, kMaxSegments> level_plugs_{};

private:
    // The current segment as an index of the plug arrays.
    int segment_index() const;
    const float* rate_samples() const;
    const float* level_samples() const;
    template <bool RateStreams>
    void streaming_level(int start_offset, int sample_count);

    // The increment of a static rate while a streaming level is followed.
    float static_increment_ = 0.0f;
    bool rate_streams_ = false;
};
