// Base of the recursive filters: the pitch-to-cutoff conventions they share, the "Freq Scale"
// setting, the denormal bias, and the settle scheme that lets a filter whose input has gone
// static fall asleep once its own state has caught up with that input.
//
// The settle scheme: while not settled, one check is pending, a second of samples after the
// last. A check finds the filter settled when "Signal" is not streaming and the member's own
// measure of its state is below kSettleThreshold; the member then holds its settled output for
// one engine block, announces its outputs static and sleeps. Any state change of "Signal"
// announces the outputs streaming again and, when settled, re-arms the checks a second later.
// Members that never sleep (the all-pass) simply never start the checks.
#pragma once

#include <cstdint>

#include "engine/ug_base.h"
#include "platform/denormals.h"

class ug_filter : public ug_base {
public:
    // Values of "Freq Scale".
    static constexpr int16_t kVoltPerOctave = 0;
    static constexpr int16_t kVoltPerKhz = 1;
    static constexpr const char* kFreqScaleList = "1 Volt/Octave, 1 Volt/kHz ";
    static constexpr const char* kFreqScaleDescription =
        "Switches between 1 Volt per Octave or 1 Volt per kHz response.";
    // Hint of "Pitch" on the members whose cutoff follows either scale.
    static constexpr const char* kSwitchablePitchDescription =
        "Controls the Filter's 'Cutoff'. 1 Volt per Octave or 1 Volt / kHz switchable";

    // Every family member reads its audio input on the first plug.
    static constexpr int kSignalPlug = 0;

    // A recursive state this close to a static input has come to rest.
    static constexpr float kSettleThreshold = 1.5e-6f;
    static constexpr float kDenormalBias = 1e-18f;
    // Direct cutoff computations stop just below half the sample rate; the pitch-indexed tables
    // of the ladder stop at half of it.
    static constexpr float kCutoffLimitOfRate = 0.495f;
    // Twice the single-precision pi, as the coefficient formulas use it.
    static constexpr float kTwoPi = 2.0f * 3.1415927f;

    // Hz for a pitch value (1.0 = 10 V): 440 x 2^(10p - 5) at one volt per octave (5 V is
    // A 440), 10000 x p at one volt per kHz. Worked out in double, so large or fine pitches
    // keep their resolution; the result is rounded to float as the coefficient formulas take it.
    static float pitch_to_hz(float pitch, int16_t freq_scale);
    // The cutoff as the direct formulas take it: not below 0 Hz (a negative frequency would make
    // a recursive filter unstable) and not above 0.495 x the sample rate; NaN gives the limit.
    static float limit_cutoff_hz(float hz, float sample_rate_hz);
    // The family's bias against subnormal states: adding and removing 1e-18 on the float value
    // flushes anything far below it to zero and leaves ordinary values as they are.
    static float denormal_bias(float state) { return (state + kDenormalBias) - kDenormalBias; }
    // Whether this thread flushes denormals now, as the plug-in's process calls make the audio
    // thread do for the whole block: the bias is then needless. Asked once per routine call.
    static bool denormals_flushed() {
        using flush = vl::ScopedFlushDenormals;
        return flush::flushing_mode() != 0 && flush::current_mode() == flush::flushing_mode();
    }
    // A pitch or resonance that is not a number reads as 0 V, as the NaN-safe table reads do.
    static float sanitised(float value) { return value == value ? value : 0.0f; }

    // A voice resumed for a new note starts its filters from rest: the state they kept was
    // frozen when the voice was suspended, a moment that depends on where the engine blocks
    // fell, and would colour the note's start differently at every host block size.
    void resume() override;
    // The voice was resumed a little before its note: the filter is at rest again when the note
    // starts, whatever it filtered in between.
    void on_resumed_for_note(sample_time note_time) override;

    bool is_settled() const { return settled_; }
    int16_t freq_scale() const { return freq_scale_; }

    // The routine of a settled filter: writes the held output for the one more engine block of
    // the sleep countdown, then announces the outputs static and goes idle.
    void output_settled(int start_offset, int sample_count);

protected:
    // output_plug: the plug announced streaming and static by the default announce_outputs.
    explicit ug_filter(int output_plug) : output_plug_(output_plug) {}

    // --- the member's part of the settle scheme ---
    // Replaces non-finite recursive state by 0 (run first at every check).
    virtual void clear_non_finite_state() = 0;
    // The member's measure: has its state come to rest at this static input value?
    virtual bool state_has_settled(float input) const = 0;
    // Fixes the state to what the settled filter holds (called once, on success).
    virtual void hold_settled_state(float input) = 0;
    // The state of a filter at rest with no input (a resumed voice starts from it).
    virtual void rest_state() { hold_settled_state(0.0f); }
    void rest_at_note() { rest_state(); }
    // Writes the held output(s) over [start_offset, start_offset + sample_count).
    virtual void write_settled_output(int start_offset, int sample_count) = 0;
    // Announces the state on every output of the member.
    virtual void announce_outputs(sample_time time, state_type state);
    // When the settled hold has run out: the outputs are announced static at the clock.
    virtual sample_time settled_stop_time(int /*sample_count*/) const { return clock(); }

    // The check, run once at open and then as a queued function call (see the file comment).
    void check_settled();
    // What a state change of "Signal" does in every member (before the routine is chosen).
    void on_signal_state_change();
    // True when the changed input of a state change is "Signal".
    bool is_signal_wire(const connector* wire) const;
    // A member that starts out settled runs no check until "Signal" first changes state.
    void set_settled(bool settled) { settled_ = settled; }
    // The engine sample rate as the coefficient formulas take it.
    float rate_hz() const { return static_cast<float>(sample_rate()); }

    // Value of "Freq Scale", bound by the member's describe_plugs.
    int16_t freq_scale_ = kVoltPerOctave;

private:
    void queue_settle_check();

    int output_plug_;
    bool settled_ = false;
};
