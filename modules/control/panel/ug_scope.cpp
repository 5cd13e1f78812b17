/*
 * Runs a small state machine over the audio spans: capture or skip a sweep, wait for "Signal A" to
 * be at or below 0, wait for it to rise above 0, and start again. A routine that finishes inside a
 * span passes the rest straight to the next one, so a sweep begins on the exact sample of the
 * crossing. captured_ counts the sweep's samples and timeout_ is one budget for both waits.
 */
#include "modules/control/panel/ug_scope.h"

#include <algorithm>

#include "engine/refreshable.h"
#include "engine/uplug.h"

ug_scope::ug_scope() {
    set_flag(UGF_DISPLAY_ONLY | UGF_POLYPHONY_WALL, true);
}

std::unique_ptr<ug_base> ug_scope::create_instance() const {
    return std::make_unique<ug_scope>();
}

void ug_scope::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Signal A", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "",
                      &a_samples_);
    pins.emplace_back(nullptr, "Signal B", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "",
                      &b_samples_);
}

void ug_scope::open() {
    ug_base::open();
    captured_ = 0;
    set_process_routine(&ug_scope::sub_process_capture);
}

bool ug_scope::display_pending() const {
    const auto* display = dynamic_cast<const Refreshable*>(module());
    return display && display->is_queued();
}

// Decided once per sweep: if the panel draws midway through a skipped sweep, the rest is still
// skipped, so no half trace is written.
void ug_scope::start_sweep(int start_offset, int sample_count) {
    if (display_pending()) {
        set_process_routine(&ug_scope::sub_process_skip);
        sub_process_skip(start_offset, sample_count);
    } else {
        set_process_routine(&ug_scope::sub_process_capture);
        sub_process_capture(start_offset, sample_count);
    }
}

void ug_scope::wait_for_trigger(int start_offset, int sample_count) {
    // 44100 Hz gives 14700 samples for the low and the rise wait together.
    timeout_ = std::max(1, static_cast<int>(sample_rate()) / kTimeoutDivisor);
    set_process_routine(&ug_scope::sub_process_wait_for_low);
    sub_process_wait_for_low(start_offset, sample_count);
}

void ug_scope::sub_process_capture(int start_offset, int sample_count) {
    const int n = std::min(sample_count, kSweepSamples - captured_);
    // Without traces the samples are still counted and the refresh still requested. "Signal A"
    // fills floats 0 to 101, "Signal B" 104 to 205.
    if (trace_) {
        std::copy_n(a_samples_ + start_offset, n, trace_ + captured_);
        std::copy_n(b_samples_ + start_offset, n, trace_ + kTraceLength + captured_);
    }
    captured_ += n;
    if (captured_ < kSweepSamples) {
        return;
    }
    request_gui_refresh();
    wait_for_trigger(start_offset + n, sample_count - n);
}

// Uses up as many samples as a capture would, but writes nothing and asks for no refresh.
void ug_scope::sub_process_skip(int start_offset, int sample_count) {
    const int n = std::min(sample_count, kSweepSamples - captured_);
    captured_ += n;
    if (captured_ < kSweepSamples) {
        return;
    }
    wait_for_trigger(start_offset + n, sample_count - n);
}

void ug_scope::sub_process_wait_for_low(int start_offset, int sample_count) {
    const int end = start_offset + sample_count;
    for (int i = start_offset; i < end; ++i) {
        if (a_samples_[i] <= 0.0f) {
            captured_ = 0;
            set_process_routine(&ug_scope::sub_process_wait_for_rise);
            sub_process_wait_for_rise(i, end - i);
            return;
        }
    }
    timeout_ -= sample_count;
    // A signal that stays above 0 ends up here; the rise wait then fires on the first sample of
    // the next span.
    if (timeout_ < 0) {
        set_process_routine(&ug_scope::sub_process_wait_for_rise);
    }
}

void ug_scope::sub_process_wait_for_rise(int start_offset, int sample_count) {
    const int end = start_offset + sample_count;
    for (int i = start_offset; i < end; ++i) {
        if (a_samples_[i] > 0.0f) {
            captured_ = 0;
            if (error_flag_) {
                // A crossing on the span's first sample does not count as late.
                const bool late = i != start_offset && get_plug(kSignalAPlug)->state() == ST_STOP;
                error_flag_->store(late ? 1 : 0, std::memory_order_relaxed);
            }
            start_sweep(i, end - i);
            return;
        }
    }
    timeout_ -= sample_count;
    // Reached when the signal stays at or below 0. captured_ may still be 102 if the low wait
    // timed out, so it has to be cleared before a sweep.
    if (timeout_ < 0) {
        // Free run from the next span on.
        captured_ = 0;
        set_process_routine(display_pending() ? &ug_scope::sub_process_skip
                                              : &ug_scope::sub_process_capture);
    }
}
