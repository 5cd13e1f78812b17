// "LED Indicator", and the base of "Peak Meter": measures "Signal in" for a panel display six
// times a second and asks the panel for a refresh when the shown value changes. The LED lights
// (100) for an update period in which the input went above "Threshold" once, lighting at once;
// the meter (the meter switch set) tracks the peak and shows it in decibels or linearly,
// falling by at most 20 per update. Both are display units that stay one shared unit.
// The LED sleeps once its input has been static for a whole period and the display settled;
// the meter keeps tracking.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class ug_led : public ug_base {
public:
    static constexpr int kSignalInPlug = 0;
    static constexpr int kThresholdPlug = 1;
    static constexpr int kUpdatesPerSecond = 6;
    static constexpr float kLit = 100.0f;
    // The meter's display never falls faster than this per update.
    static constexpr float kLargestFall = -20.0f;

    enum Kind : int16_t { kLed = 0, kPeakMeter = 1 };
    enum Response : int16_t { kDecibel = 0, kLinear = 1 };

    // Display unit kept out of the polyphony walks; the LED's routines.
    ug_led();

    std::unique_ptr<ug_base> create_instance() const override;
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Base open, the measuring routine, display -1 (the first update always refreshes) and the
    // first update at the start of the next block.
    void open() override;
    std::string_view unit_class_name() const override { return "ug_led"; }

    // What the panel shows x 0.01; read by the GUI side.
    float display_value() const { return display_value_.load(std::memory_order_relaxed); }
    bool is_meter() const { return kind_ == kPeakMeter; }
    float measured() const { return measured_; }
    int update_period() const { return update_period_; }
    bool update_pending() const { return update_pending_; }

    // --- process routines ---
    void sub_process_threshold_scan(int start_offset, int sample_count);
    void sub_process_peak_tracking(int start_offset, int sample_count);

protected:
    // The meter switch: the peak meter's routines instead of the LED's.
    void set_meter(bool on) { kind_ = on ? kPeakMeter : kLed; }

    int16_t response_ = kDecibel;
    float* input_samples_ = nullptr;

private:
    void install_measure_routine();
    void queue_update(sample_time time);
    void set_display(float value);
    // Timed functions.
    void led_update();
    void meter_update();

    std::atomic<float> display_value_{0.0f};
    int16_t kind_ = kLed;
    float* threshold_samples_ = nullptr;
    bool input_static_ = false;
    bool update_pending_ = false;
    float measured_ = 0.0f;
    int update_period_ = 0;
    // "Appearance" is not used by the unit.
    int16_t appearance_ = 0;
};
