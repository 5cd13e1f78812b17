// "Scope": captures sweeps of 102 samples of "Signal A" and "Signal B" into the two traces its
// panel display owns, each sweep starting where "Signal A" rises above 0 V (after having been at
// or below it), or free-running when no crossing comes within a third of a second. A sweep found
// while the panel has not drawn the last one yet is skipped, so a trace is never overwritten
// before it was shown. Never sleeps.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class Refreshable;

class ug_scope : public ug_base {
public:
    static constexpr int kSignalAPlug = 0;
    static constexpr int kSignalBPlug = 1;
    static constexpr int kSweepSamples = 102;
    // Floats of each trace array; "Signal B"'s follows "Signal A"'s directly.
    static constexpr int kTraceLength = 104;
    // A trigger wait gives up after this fraction of a second.
    static constexpr int kTimeoutDivisor = 3;

    // Display unit kept out of the polyphony walks.
    ug_scope();

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Base open, then the first sweep is captured at once.
    void open() override;
    std::string_view unit_class_name() const override { return "ug_scope"; }

    // Set by the panel display when it makes the unit: its 2 x kTraceLength floats, and the flag
    // it shows as a trigger error (1: "Signal A" is static and the sweep started late). Either
    // may be none.
    void set_trace(float* traces) { trace_ = traces; }
    void set_error_flag(std::atomic<int>* flag) { error_flag_ = flag; }

    int captured() const { return captured_; }
    int timeout() const { return timeout_; }

    // --- process routines ---
    void sub_process_capture(int start_offset, int sample_count);
    void sub_process_wait_for_low(int start_offset, int sample_count);
    void sub_process_wait_for_rise(int start_offset, int sample_count);
    void sub_process_skip(int start_offset, int sample_count);

private:
    // The panel has not drawn the last sweep yet.
    bool display_pending() const;
    // Capture, or skip while the panel is behind; from the start of a sweep.
    void start_sweep(int start_offset, int sample_count);
    void wait_for_trigger(int start_offset, int sample_count);

    float* trace_ = nullptr;
    std::atomic<int>* error_flag_ = nullptr;
    float* a_samples_ = nullptr;
    float* b_samples_ = nullptr;
    int captured_ = 0;
    int timeout_ = 0;
};
