// "Switch (1->Many)" (also the retired "Z-Filter obsolete"): copies "Input" to the output that
// "Choice" picks (counted from 0, clamped to the wired outputs). The output left behind carries
// zeros for one more engine block, announced as a one-off change, so its receivers do not hold a
// stale signal.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class ug_switch : public ug_base {
public:
    static constexpr int kChoicePlug = 0;
    static constexpr int kInputPlug = 1;
    static constexpr int kFirstOutputPlug = 2;

    ug_switch();

    std::unique_ptr<ug_base> create_instance() const override;
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // The base open, then the first choice.
    void open() override;
    std::string_view unit_class_name() const override { return "ug_switch"; }

    void copy(int start_offset, int sample_count);
    void clear_and_copy(int start_offset, int sample_count);
    void clear_copy_and_count(int start_offset, int sample_count);

    // Index of the chosen output among the outputs, -1 before the first choice.
    int chosen_output() const;

private:
    void select();
    void clear_previous(int start_offset, int sample_count);

    int32_t clear_countdown_ = 0;
    UPlug* current_output_ = nullptr;
    float* input_samples_ = nullptr;
    float* output_samples_ = nullptr;
    float* clear_samples_ = nullptr;
    state_type input_state_ = ST_STOP;
    int16_t choice_ = 0;
};
