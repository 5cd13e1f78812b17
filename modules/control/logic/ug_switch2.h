// "Switch (Many->1)": copies the input that "Choice" picks (counted from 0, clamped to the wired
// inputs) to "Output". A change on an input that is not chosen is only recorded.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class ug_switch2 : public ug_base {
public:
    static constexpr int kChoicePlug = 0;
    static constexpr int kOutputPlug = 1;
    static constexpr int kFirstInputPlug = 2;

    ug_switch2();

    std::unique_ptr<ug_base> create_instance() const override;
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Sizes the input states (all static), runs the base open, then the first choice.
    void open() override;
    std::string_view unit_class_name() const override { return "ug_switch2"; }

    void copy(int start_offset, int sample_count);
    void copy_and_count(int start_offset, int sample_count);

    int current_input() const { return current_input_; }

private:
    void select();

    float* input_samples_ = nullptr;
    float* output_samples_ = nullptr;
    std::vector<state_type> input_states_;
    int16_t current_input_ = 0;
    int16_t choice_ = 0;
};
