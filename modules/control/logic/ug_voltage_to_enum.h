// "Voltage To List": turns "Signal in" into an entry of the choice list of "List Out" (0 V the
// first entry, 10 V the last, the nearest entry in between) and outputs that entry's value. A
// streaming input is converted only once it is more than a third of a step away from the
// current entry's voltage, so a steady input costs one comparison per sample.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class ug_voltage_to_enum : public ug_base {
public:
    static constexpr int kInputPlug = 0;
    static constexpr int kListOutPlug = 1;

    std::unique_ptr<ug_base> create_instance() const override;
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // The base open, then the entries of the list and the first thresholds.
    void open() override;
    std::string_view unit_class_name() const override { return "ug_voltage_to_enum"; }

    // Building thread, before open: the choice list the document shows for "List Out". Without
    // it the list is read from the pin of the first input that "List Out" feeds.
    void set_choice_list(std::string_view list) { choice_list_ = list; }

    void sub_process_convert(int start_offset, int sample_count);

    int16_t current() const { return current_; }
    float low_threshold() const { return low_threshold_; }
    float high_threshold() const { return high_threshold_; }

private:
    std::string list_from_fed_input() const;
    void convert(sample_time time, float x);

    float* input_samples_ = nullptr;
    // A streaming value outside these bounds is converted.
    float low_threshold_ = -1e8f;
    float high_threshold_ = 1e8f;
    int16_t current_ = 0;
    float steps_ = 0.0f;
    std::vector<int16_t> values_;
    std::string choice_list_;
};
