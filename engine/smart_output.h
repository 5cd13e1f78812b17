// A control-rate audio output that jumps or glides to new values and then stops costing
// anything. It writes its value into the output's sample block only until every sample of the
// block holds it, announces the stream state to the receivers (ST_ONE_OFF for a jump, ST_RUN
// while gliding, ST_STOP on the glide's last sample) and tells its unit when it has settled so
// that the unit may sleep. Audio thread only; nothing here allocates.
#pragma once

#include <cstdint>

#include "engine/ug_event.h"

class UPlug;

class smart_output {
public:
    // How set_value moves to a new value when it is given a length.
    enum mode_type : int32_t {
        kJump = 0,
        kLinearRamp = 1,
        kCubicRamp = 2,  // smoothstep: 3u^2 - 2u^3
    };

    // Value 0, no ramp, no plug, countdown 0.
    explicit smart_output(int mode = kJump, int default_ramp_samples = 0);

    // The DT_AUDIO output written from now on; the first engine block writes the value
    // everywhere.
    void bind(UPlug* plug);

    // Moves to value starting at time (usually the unit's clock): over `samples` samples in
    // this output's mode, or at once when samples is 0 or below. A value equal to the current
    // one does nothing. A new target while a ramp runs continues from the ramp's current value.
    void set_value(sample_time time, float value, int samples);
    void set_value_default(sample_time time, float value) {
        set_value(time, value, default_ramp_samples_);
    }
    // After a resume: a countdown still running covers a whole engine block again.
    void reload_countdown();

    // The unit's process routine calls this for each span: writes [offset, offset + count)
    // while the output moves or counts down and then clears `settled`; leaves it as it is
    // once the output is idle. A unit may sleep when it stays true for all its outputs.
    void process(int offset, int count, bool& settled);

    // The current value (while ramping: the ramp's value at the end of the last span).
    float value() const { return value_; }
    bool ramping() const { return ramp_.active; }
    // Samples still to write with the static value.
    int countdown() const { return countdown_; }
    int mode() const { return mode_; }
    void set_mode(int mode) { mode_ = mode; }
    int default_ramp_samples() const { return default_ramp_samples_; }
    void set_default_ramp_samples(int samples) { default_ramp_samples_ = samples; }
    UPlug* plug() const { return plug_; }

private:
    // Kept inside the output, so that starting a ramp on the audio thread allocates nothing.
    // The curve is produced by forward differences: three additions per sample.
    struct ramp_record {
        float step = 0.0f;
        float second_difference = 0.0f;
        float third_difference = 0.0f;
        float current = 0.0f;
        int32_t remaining = 0;  // samples after the next one
        float target = 0.0f;
        bool active = false;
    };

    int engine_block_size() const;
    // Ends the ramp at buffer index `index`: writes the exact target there, announces ST_STOP.
    void finish_ramp(float* samples, int index);

    float value_ = 0.0f;
    ramp_record ramp_;
    UPlug* plug_ = nullptr;
    int32_t default_ramp_samples_ = 0;
    int32_t mode_ = kJump;
    int32_t countdown_ = 0;
};
