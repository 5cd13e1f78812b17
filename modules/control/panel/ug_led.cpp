/*
 * Reduces the input to one number per update period and publishes it for the panel. A process
 * routine gathers measured_ over the audio spans, while a timed function, led_update or
 * meter_update, shows it, prepares the next period and queues itself again. update_pending_ tells
 * whether such a call is outstanding; when the chain has ended, on_plug_state_change starts it
 * anew. The kind must be set before open, which installs the matching routine.
 */
#include "modules/control/panel/ug_led.h"

#include <algorithm>
#include <cmath>

#include "engine/connector.h"
#include "engine/uplug.h"

namespace {

// Below this the decibel law would take the logarithm of nothing.
constexpr float kSmallestPeak = 1e-12f;

}  // namespace

ug_led::ug_led() {
    set_flag(UGF_DISPLAY_ONLY | UGF_POLYPHONY_WALL, true);
}

std::unique_ptr<ug_base> ug_led::create_instance() const {
    return std::make_unique<ug_led>();
}

void ug_led::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Signal in", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC,
                      "Input signal", &input_samples_);
    pins.emplace_back(nullptr, "Threshold", DR_IN, DT_AUDIO, "3.333", "100, 0, 10, 0",
                      IO_NOT_POLYPHONIC, "Voltage where light switches on", &threshold_samples_);
    pins.emplace_back(&appearance_, "Appearance", DR_PARAMETER, DT_ENUM, "0", "LED", 0u,
                      "Not currently Used");
}

void ug_led::install_measure_routine() {
    if (is_meter()) {
        set_process_routine(&ug_led::sub_process_peak_tracking);
    } else {
        set_process_routine(&ug_led::sub_process_threshold_scan);
    }
}

void ug_led::queue_update(sample_time time) {
    if (is_meter()) {
        queue_function_call(time, &ug_led::meter_update);
    } else {
        queue_function_call(time, &ug_led::led_update);
    }
}

void ug_led::set_display(float value) {
    display_value_.store(value, std::memory_order_relaxed);
    request_gui_refresh();
}

void ug_led::open() {
    ug_base::open();
    install_measure_routine();
    // 44100 Hz gives 7350 samples. At least 1, so that an update is never queued for the moment it
    // runs in.
    update_period_ = std::max(1, static_cast<int>(sample_rate()) / kUpdatesPerSecond);
    display_value_.store(-1.0f, std::memory_order_relaxed);
    queue_update(0);
    update_pending_ = true;
}

// Any change wakes the unit, but only a one-off or running "Signal in" restarts measuring. While
// an update is pending measured_ is kept, so a peak already found in this period is not lost.
void ug_led::on_plug_state_change(sample_time, connector* wire, state_type state) {
    wake();
    if (!wire || wire->to != get_plug(kSignalInPlug) || (state != ST_ONE_OFF && state != ST_RUN)) {
        return;
    }
    install_measure_routine();
    if (!update_pending_) {
        measured_ = 0.0f;
        update_pending_ = true;
        queue_update(clock() + update_period_);
    }
    input_static_ = false;
}

void ug_led::sub_process_threshold_scan(int start_offset, int sample_count) {
    const int end = start_offset + sample_count;
    for (int i = start_offset; i < end; ++i) {
        if (input_samples_[i] > threshold_samples_[i]) {
            // measured_ stays lit until led_update, which shows it unchanged and puts the scan
            // back. The display is set here as well, so the light does not wait for the period to
            // end.
            measured_ = kLit;
            // Lit for the rest of the period: nothing more to look at.
            set_process_routine(&ug_led::process_nothing);
            if (display_value() != kLit) {
                set_display(kLit);
            }
            return;
        }
    }
}

void ug_led::sub_process_peak_tracking(int start_offset, int sample_count) {
    float peak = measured_;
    const int end = start_offset + sample_count;
    for (int i = start_offset; i < end; ++i) {
        peak = std::max(peak, input_samples_[i]);
    }
    measured_ = peak;
}

void ug_led::led_update() {
    if (display_value() != measured_) {
        set_display(measured_);
    }
    // input_static_ was set by an earlier update, so a full period has been measured since the
    // input stopped running. Setting it below, after this test, is what grants that last period.
    if (input_static_) {
        update_pending_ = false;
        set_process_routine(&ug_base::process_idle);
    } else {
        install_measure_routine();
        measured_ = 0.0f;
        queue_update(clock() + update_period_);
    }
    if (get_plug(kSignalInPlug)->state() != ST_RUN) {
        input_static_ = true;
    }
}

// Rises at once but falls by 20 at most: with 90 shown and a target of 50, the display goes to 70,
// then 50.
void ug_led::meter_update() {
    float target;
    if (response_ == kDecibel) {
        float doubled = 2.0f * measured_;
        // Written as a negation so that a NaN also ends at the floor, which reads as -180.
        if (!(doubled > kSmallestPeak)) {
            doubled = kSmallestPeak;
        }
        // A peak of 0.5 doubles to 1 and reads 90; 0.05 reads 67.5. The linear law gives 50 and 5.
        target = 22.5f * std::log10(doubled) + 90.0f;
    } else {
        target = 100.0f * measured_;
    }
    const float shown = display_value();
    const float step = std::max(target - shown, kLargestFall);
    const float next = shown + step;
    if (next != shown) {
        set_display(next);
    }
    const UPlug* input = get_plug(kSignalInPlug);
    const float now = input->CurrentValue();
    // Updates end only when the input is static, the peak equals its present value and the display
    // has arrived. Otherwise the next period's peak starts from the present value, not from 0.
    if (measured_ == now && step == 0.0f && input->state() != ST_RUN) {
        update_pending_ = false;
        return;
    }
    queue_update(clock() + update_period_);
    measured_ = now;
}
