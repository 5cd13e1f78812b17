/*
 * Turns pitch into a limited cutoff and runs the shared half of the settle scheme. check_settled
 * either finds the member at rest and swaps its routine for output_settled, or queues itself
 * again. A state change of "Signal" clears the settled flag and restarts that chain. What counts
 * as rest, and what is held, comes from the member's virtual methods.
 */
#include "modules/signal/filters/ug_filter.h"

#include <cmath>

#include "engine/connector.h"
#include "engine/uplug.h"

namespace {

constexpr double kConcertPitchHz = 440.0;
// 5 V is A 440: the exponent is 10p - 5 octaves.
constexpr double kOctavesPerUnit = 10.0;
constexpr double kOctavesBelowTop = 5.0;
constexpr double kHzPerUnitInKhzMode = 10000.0;

}  // namespace

float ug_filter::pitch_to_hz(float pitch, int16_t freq_scale) {
    const double p = pitch;
    if (freq_scale == kVoltPerKhz) {
        return static_cast<float>(kHzPerUnitInKhzMode * p);
    }
    // Pitch 0 gives 440 / 32 = 13.75 Hz and pitch 0.6 gives 2 x 440 = 880 Hz.
    return static_cast<float>(kConcertPitchHz * std::exp2(kOctavesPerUnit * p - kOctavesBelowTop));
}

float ug_filter::limit_cutoff_hz(float hz, float sample_rate_hz) {
    const float limit = kCutoffLimitOfRate * sample_rate_hz;
    // The negated test also catches NaN, which fails every comparison. At 44100 Hz the limit is
    // 21829.5 Hz.
    if (!(hz < limit)) {
        return limit;
    }
    return hz < 0.0f ? 0.0f : hz;
}

void ug_filter::announce_outputs(sample_time time, state_type state) {
    if (UPlug* out = get_plug(output_plug_)) {
        out->TransmitState(time, state);
    }
}

bool ug_filter::is_signal_wire(const connector* wire) const {
    return wire && wire->to == get_plug(kSignalPlug);
}

void ug_filter::queue_settle_check() {
    // One second of samples; counted in whole samples on the 64-bit clock, so the schedule
    // stays exact however long the engine has run.
    const auto one_second = static_cast<sample_time>(rate_hz());
    queue_function_call(clock() + one_second, &ug_filter::check_settled);
}

void ug_filter::resume() {
    // Read before the base call, so that the test below sees the state on entry.
    const bool was_suspended = is_suspended();
    ug_base::resume();
    if (was_suspended) {
        rest_state();
    }
}

void ug_filter::check_settled() {
    clear_non_finite_state();
    if (settled_) {
        return;
    }
    const UPlug* signal = get_plug(kSignalPlug);
    // While the input streams, its current value says nothing about the samples to come, so only a
    // static input is measured.
    if (signal && signal->state() != ST_RUN) {
        const float input = signal->CurrentValue();
        if (state_has_settled(input)) {
            hold_settled_state(input);
            settled_ = true;
            reset_sleep_countdown();
            set_process_routine(&ug_filter::output_settled);
            return;
        }
    }
    queue_settle_check();
}

void ug_filter::on_signal_state_change() {
    announce_outputs(clock(), ST_RUN);
    // An unsettled filter already has its next check queued; queueing here as well would run two
    // chains side by side.
    if (settled_) {
        settled_ = false;
        queue_settle_check();
    }
}

void ug_filter::output_settled(int start_offset, int sample_count) {
    write_settled_output(start_offset, sample_count);
    count_down_static(sample_count);
    if (sleep_countdown() <= 0) {
        announce_outputs(settled_stop_time(sample_count), ST_STOP);
    }
}
