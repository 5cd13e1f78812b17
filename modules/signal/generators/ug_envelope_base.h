// The segment engine shared by the envelope modules: a gate-driven run of linear segments, each
// ramping the level to a target, one segment that holds while the gate is high (the sustain) and
// a last segment after which the envelope rests (the end). The output is the level times the
// "Overall Level" input. Segment boundaries fall on exact samples: within one call of the unit's
// routine the runner calls segment routines one after another, each moving the unit's clock on
// by the samples it produced, so that every announcement is stamped with its exact sample.
//
// What a subclass provides: the "Gate", "Overall Level" and "Signal Out" pins (found by name at
// open), the sustain, end and count fields, and setup_segment, which plans the current segment
// (its routine, target, step and length, see start_ramp) and announces "Signal Out".
// Audio thread, except construction and open (the building thread before the engine runs).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/ug_control.h"

class UPlug;
class USampBlock;

class ug_envelope_base : public ug_control {
public:
    using segment_routine = void (ug_envelope_base::*)(int start_offset, int sample_count);

    // Pin names the engine finds at open.
    static constexpr std::string_view kSignalOutName = "Signal Out";
    static constexpr std::string_view kGateName = "Gate";
    static constexpr std::string_view kOverallLevelName = "Overall Level";
    // Their hints, shown to users as they stand.
    static constexpr const char* kGateDescription =
        "Triggers the Attack phase when greater then 0 V ";
    static constexpr const char* kOverallLevelDescription =
        "Controls the overall output level.  Handy for adding Velocity sensitivity";

    // Segments an envelope can address (the plug arrays of the plug-driven envelopes).
    static constexpr int kMaxSegments = 8;
    // A hard stop fades the level out over this many samples, the last one exactly 0.
    static constexpr int kFastReleaseSamples = 15;
    // A fifteenth, as the fast release step takes it.
    static constexpr float kFastReleaseStepOfLevel = 0.06666667f;
    // Marks the envelope as moving before the segment is planned.
    static constexpr float kMovingMark = 1.0f;

    // Rests in segment 7 of 8 at level 0, released, with the segment runner as its routine.
    ug_envelope_base();
    ~ug_envelope_base() override;

    // UET_HARD_STOP starts the fast release; everything else goes to ug_control.
    void handle_event(ug_event* event) override;
    // Voice reuse: level 0, not moving, resting in the end segment.
    void resume() override;
    // ug_control's open, registration with the voice's note source, then the envelope rests in
    // its end segment (planned once).
    void open() override;
    std::string_view unit_class_name() const override { return "ug_envelope_base"; }

    // --- operations of envelopes, in slot order ---
    // Plans the current segment from the current level.
    virtual void setup_segment() = 0;
    // Advances the state machine (or holds at the sustain) and plans.
    virtual void next_segment();

    // A gate value arrived (its sample, or the static value): rising and falling edges.
    void on_gate_change(float gate_value);

    // --- process routines ---
    void run_segments(int start_offset, int sample_count);
    // As run_segments, split at every sample where the streaming gate crosses 0 V.
    void run_segments_gate_scan(int start_offset, int sample_count);

    // --- segment routines ---
    void process_ramp(int start_offset, int sample_count);
    void process_ramp_modulated(int start_offset, int sample_count);
    void process_follow_overall(int start_offset, int sample_count);
    void process_hold(int start_offset, int sample_count);
    void process_idle_segment(int start_offset, int sample_count);

    // --- state, for the subclasses' planning and for tests ---
    int sustain_segment() const { return sustain_segment_; }
    int end_segment() const { return end_segment_; }
    int current_segment() const { return current_segment_; }
    int segment_count() const { return segment_count_; }
    int samples_left() const { return samples_left_; }
    float step() const { return step_; }
    float level() const { return level_; }
    float target() const { return target_; }
    float overall_level() const { return overall_level_; }
    bool gate_high() const { return gate_high_; }
    bool released() const { return released_; }
    bool fast_release() const { return fast_release_; }
    segment_routine current_segment_routine() const { return segment_routine_; }

protected:
    template <class Unit>
    void set_segment_routine(void (Unit::*routine)(int, int)) {
        segment_routine_ = static_cast<segment_routine>(routine);
    }
    // The length of the ramp just planned. The ramp routines take the level and the output value
    // found at their first call as the ramp's origin and compute every sample as origin plus
    // step times the samples done: summed sample by sample in single precision a long ramp
    // drifts past its target, and the level in mid-ramp would depend on how blocks split it.
    void start_ramp(int samples);
    // The ramp length of the segment law: distance / step, rounded to single precision and then
    // truncated toward zero; 0 when not finite; at least 1 and within the 32-bit range.
    static int ramp_length(double distance, float step);

    UPlug* gate_plug() const { return get_plug(gate_plug_index_); }
    UPlug* overall_level_plug() const { return get_plug(overall_level_plug_index_); }
    UPlug* signal_out_plug() const { return get_plug(signal_out_plug_index_); }
    bool gate_streams() const;
    bool overall_level_streams() const;
    // Values at the unit's clock.
    float gate_value() const;
    float overall_level_value() const;
    // A wired choice can carry any number: the end segment stays within the segments the
    // envelope has (the sustain needs no such care: it is only compared).
    void keep_end_segment_in_range();
    // The gate stopped streaming: no more scanning for edges, and an envelope that has
    // finished its hold goes back to sleep.
    void stop_gate_scan();
    // The engine's silent block, for inputs an envelope lacks.
    const float* silent_samples() const;
    // "Signal Out" announces the state at the unit's clock.
    void announce(state_type state);
    // The announcement of a hold: ST_STOP, or ST_ONE_OFF when the output was already static and
    // the held value differs from what receivers read last, so they take the new value.
    void announce_hold(float held_output);

    // Sustain and end are 16-bit fields that the 8-stage envelope's choice pins write directly.
    int16_t sustain_segment_ = 0;
    int16_t end_segment_ = 0;
    int16_t current_segment_ = kMaxSegments - 1;
    int16_t segment_count_ = kMaxSegments;
    float step_ = 0.0f;
    float level_ = 0.0f;
    float output_step_ = 0.0f;
    float output_value_ = 0.0f;
    float overall_level_ = 0.0f;
    float target_ = 0.0f;
    bool gate_high_ = false;
    bool released_ = true;
    bool fast_release_ = false;

    float* signal_out_ = nullptr;
    const float* overall_level_samples_ = nullptr;
    const float* gate_samples_ = nullptr;

private:
    // Finds the three engine pins and binds their samples.
    void bind_engine_plugs();
    // The samples behind an input; the engine's silence when the pin is missing.
    const float* input_samples(int plug_index) const;

    int samples_left_ = 0;
    // Takes the origin at the ramp's first call.
    void take_ramp_origin();

    // Level, output value and samples produced since the current ramp was planned.
    float ramp_origin_level_ = 0.0f;
    float ramp_origin_output_ = 0.0f;
    int ramp_samples_done_ = 0;
    // What "Signal Out" last held while static, for announce_hold.
    float last_static_output_ = 0.0f;

    // Written instead of "Signal Out" by a unit that lacks the pin, so no routine needs a check.
    std::unique_ptr<USampBlock> spare_output_;

    int signal_out_plug_index_ = -1;
    int gate_plug_index_ = -1;
    int overall_level_plug_index_ = -1;
    segment_routine segment_routine_ = &ug_envelope_base::process_idle_segment;
};
