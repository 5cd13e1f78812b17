// "Volt Meter": follows "Signal in" with an average over about 1000 samples, of the samples
// ("DC") or of their squares ("AC RMS", a mean square the panel takes the root of), and hands it
// to the panel two or five times a second. Sleeps once its input has been static for a period and
// the display caught up with the average.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class ug_volt_meter : public ug_base {
public:
    static constexpr int kSignalInPlug = 0;
    static constexpr int kModePlug = 1;
    static constexpr int kUpdateRatePlug = 2;
    // The average weighs the past as this many samples.
    static constexpr int kAveragingSamples = 1000;
    static constexpr int16_t kDefaultRate = 2;

    enum Mode : int16_t { kDc = 0, kAcRms = 1 };

    // Display unit kept out of the polyphony walks.
    ug_volt_meter();

    std::unique_ptr<ug_base> create_instance() const override;
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Base open, the mode's routine, display -1 and the first update at the next block start.
    void open() override;
    std::string_view unit_class_name() const override { return "ug_volt_meter"; }

    // Read by the GUI side: x 10 for "DC", 10 x its square root for "AC RMS".
    float display_value() const { return display_value_.load(std::memory_order_relaxed); }
    float average() const { return average_; }
    int rate() const { return rate_; }
    // Samples between updates.
    int update_period() const;

    void sub_process_dc(int start_offset, int sample_count);
    void sub_process_ac_rms(int start_offset, int sample_count);

private:
    void install_measure_routine();
    void update();

    std::atomic<float> display_value_{0.0f};
    int16_t mode_ = kDc;
    int16_t rate_ = kDefaultRate;
    bool input_static_ = false;
    bool update_pending_ = false;
    float average_ = 0.0f;
    float* input_samples_ = nullptr;
};
