// "Comparator": "Hi Out Val" while "Input A" is above "Input B", else "Lo Out Val" (equal
// inputs and NaNs give the low value). Both values are volts, formed again at every call so a
// changed setting takes effect with the next call. A static input is read once per call.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class ug_comparator : public ug_base {
public:
    static constexpr int kInputAPlug = 0;
    static constexpr int kInputBPlug = 1;
    static constexpr int kOutputPlug = 2;
    static constexpr int kHiOutValPlug = 3;
    static constexpr int kLoOutValPlug = 4;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Base open, then the per-sample routine until the inputs say otherwise.
    void open() override;
    // Inputs: the routine by which of them stream. A new "Hi Out Val" or "Lo Out Val" is
    // announced as one change and, while the inputs rest, written once more.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    std::string_view unit_class_name() const override { return "ug_comparator"; }

    void sub_process_both_streaming(int start_offset, int sample_count);
    // "Input A" read once at the start of the call, "Input B" per sample.
    void sub_process_a_static(int start_offset, int sample_count);
    // "Input B" read once, "Input A" per sample.
    void sub_process_b_static(int start_offset, int sample_count);
    // Both static: the first sample's comparison held for the call; counts down to sleep.
    void sub_process_static(int start_offset, int sample_count);

    double high_volts() const { return high_volts_; }
    double low_volts() const { return low_volts_; }

private:
    struct levels {
        float high;
        float low;
    };
    // The two output values as sample values.
    levels output_levels() const;

    float* a_ = nullptr;
    float* b_ = nullptr;
    float* out_ = nullptr;
    double high_volts_ = 5.0;
    double low_volts_ = -5.0;
};
